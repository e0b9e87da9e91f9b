// The product's implementations of the small services, on Qt.
#pragma once

#include "platform/services.h"

namespace tavik {

class QtMessageBox : public MessageBoxService {
public:
    MessageAnswer show(const QString &text, MessageButtons buttons, const QString &title) override;
    MessageAnswer showWithDetails(const QString &text, MessageButtons buttons, const QString &title,
                                  const QString &details) override;
};

// Values live in an INI file in the user's configuration folder, one file per application name,
// one group per section. Every write is synced (and so made durable) before it returns.
class QtSettingsStore : public SettingsStore {
public:
    QString read(const QString &application, const QString &section, const QString &key,
                 const QString &defaultValue) override;
    void write(const QString &application, const QString &section, const QString &key,
               const QString &value) override;
};

class QtLauncher : public Launcher {
public:
    void open(const QString &address) override;
};

class QtAppControl : public AppControl {
public:
    void pumpEvents() override;
    void endNow() override;
    bool ending() const override { return m_ending; }

private:
    bool m_ending = false;
};

} // namespace tavik
