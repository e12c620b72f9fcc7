/*
 * Builds the state model, the form window and the settings controller in that order, because the
 * controller is given pointers to the other two, and takes them down in reverse. A test calls
 * show() to pick a page, then finds widgets by object name within the form. Such a lookup gives
 * null when no child has both the name and the type.
 */
#include "SettingsRigTZ5.h"

#include "CwSync.h"
#include "DeviceManagerAbstract.h"
#include "KnobControl.h"
#include "ManagerLoader.h"
#include "MicSync.h"
#include "SettingsControlTZ5.h"
#include "StyleSheetControl.h"
#include "ZQAudioServer.h"

#include <QApplication>
#include <QFrame>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>

SettingsRigTZ5::SettingsRigTZ5()
{
    MicSync::instance()->init(4);
    CwSync::instance()->setCwParam(SDR::CwParam());
    zq::tarv2::ZQAudioServer::instance()->setEnable(false);
    KnobControl::instance()->setShowSettings(false);

    loader = std::make_unique<ManagerLoader>(nullptr);
    DeviceManagerAbstract* model = loader->getManager();
    model->setTranceivers(2);
    model->setSampleRateCount(4);
    host = std::make_unique<FormHostTZ5>(StyleSheetControl::instance()->tz5Style());
    control = std::make_unique<SettingsControlTZ5>(host->form(), loader.get());
}

SettingsRigTZ5::~SettingsRigTZ5()
{
    control.reset();
    host.reset();
    loader.reset();
}

bool SettingsRigTZ5::show(int index)
{
    host->ui.swFunctions->setCurrentIndex(index);
    host->ui.swFunctions->show();
    const bool shown = host->showAndWait();
    host->showPage(index);
    // isVisible() also needs every ancestor shown, so a hidden parent of the stack makes this
    // false.
    return shown && host->ui.swFunctions->isVisible();
}

QSlider* SettingsRigTZ5::slider(const char* name) const
{
    return host->form()->findChild<QSlider*>(QLatin1String(name));
}

QPushButton* SettingsRigTZ5::button(const char* name) const
{
    return host->form()->findChild<QPushButton*>(QLatin1String(name));
}

QFrame* SettingsRigTZ5::frame(const char* name) const
{
    return host->form()->findChild<QFrame*>(QLatin1String(name));
}

QRgb SettingsRigTZ5::borderColour(QFrame* frame)
{
    // Pending style changes and repaints are handled first, so the picture shows the latest state.
    QApplication::processEvents();
    const QImage picture = frame->grab().toImage();
    // The mask drops the alpha byte: opaque 0xffff0000 is returned as 0xff0000.
    return picture.pixel(0, picture.height() / 2) & 0xffffffu;
}

DeviceManagerAbstract* SettingsRigTZ5::manager() const
{
    return loader->getManager();
}
