/*
 * Shows a microphone and a headphone icon whose pictures, tooltip and size are set from outside
 * through plain setters. The widget emits nothing and asks no device; each setter writes straight
 * to the two labels.
 */
#include "SoundOutStatusbar.h"

#include "RenderArea.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

void Ui_SoundOutStatusbar::setupUi(QWidget* form)
{
    form->setObjectName(QStringLiteral("SoundOutStatusbar"));
    form->resize(115, 38);
    horizontalLayout = new QHBoxLayout(form);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(6);
    horizontalLayout->setContentsMargins(0, 0, 6, 0);
    lbMic = new QLabel(form);
    lbMic->setObjectName(QStringLiteral("lbMic"));
    lbMic->setPixmap(QPixmap(QStringLiteral(":/resource/SoundCard/mic_disable.png")));
    // Scaling makes the picture follow the label's fixed size, which is what lets set4k() enlarge
    // the icons without other pictures.
    lbMic->setScaledContents(true);
    horizontalLayout->addWidget(lbMic);
    lbHeadphone = new QLabel(form);
    lbHeadphone->setObjectName(QStringLiteral("lbHeadphone"));
    lbHeadphone->setPixmap(QPixmap(QStringLiteral(":/resource/SoundCard/headphone_disable.png")));
    lbHeadphone->setScaledContents(true);
    horizontalLayout->addWidget(lbHeadphone);
    retranslateUi(form);
}

void Ui_SoundOutStatusbar::retranslateUi(QWidget* form)
{
    form->setWindowTitle(QWidget::tr("Form"));
}

SoundOutStatusbar::SoundOutStatusbar(QWidget* parent) : QWidget(parent)
{
    // Needed before setupUi(), which loads both pictures.
    initSoundCardResources();
    m_ui.setupUi(this);
    m_ui.lbMic->setFixedSize(16, 16);
    m_ui.lbHeadphone->setFixedSize(16, 16);
}

SoundOutStatusbar::~SoundOutStatusbar() = default;

void SoundOutStatusbar::setEnableMicrophone(bool enable)
{
    m_ui.lbMic->setPixmap(QPixmap(enable ? QStringLiteral("://resource/SoundCard/mic_enable.png")
                                         : QStringLiteral("://resource/SoundCard/mic_disable.png")));
}

void SoundOutStatusbar::setEnableHeadphone(bool enable)
{
    m_ui.lbHeadphone->setPixmap(QPixmap(enable ? QStringLiteral("://resource/SoundCard/headphone_enable.png")
                                               : QStringLiteral("://resource/SoundCard/headphone_disable.png")));
}

void SoundOutStatusbar::setProblem(const QString& text)
{
    m_problem = text;
    // Both icons get the text, so it can still be read when setReceiveOnly() hides the microphone.
    // An empty text removes the tooltips.
    m_ui.lbMic->setToolTip(text);
    m_ui.lbHeadphone->setToolTip(text);
}

void SoundOutStatusbar::setReceiveOnly(bool on)
{
    // Just the visibility changes; the picture set by setEnableMicrophone() is kept for when the
    // icon is shown again.
    m_ui.lbMic->setVisible(!on);
}

void SoundOutStatusbar::set4k(bool on)
{
    // The side is 16, as in the constructor, or 28; both labels stay square.
    const int side = on ? 28 : 16;
    m_ui.lbMic->setFixedSize(side, side);
    m_ui.lbHeadphone->setFixedSize(side, side);
}
