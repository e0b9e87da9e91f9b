// tavik::Browser's meta-object lives here, in one object file of the program. The engine module
// derives from Browser and resolves these symbols from the program when it is loaded.
#include "browser.h"

#include "moc_browser.cpp"
