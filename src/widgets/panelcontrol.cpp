/*
 * Makes a plain QWidget a coloured panel through its palette's Window colour and
 * autoFillBackground, without which a child widget would not paint that colour.
 */
#include "widgets/panelcontrol.h"

namespace tavik {

PanelControl::PanelControl(const QString &name, int index, QWidget *parentWidget, QObject *parent,
                           quint32 backColor)
    : Control(name, index, new QWidget(parentWidget), parent)
{
    QPalette pal = m_widget->palette();
    pal.setColor(QPalette::Window, colorFromBgr(backColor));
    m_widget->setPalette(pal);
    m_widget->setAutoFillBackground(true);
}

} // namespace tavik
