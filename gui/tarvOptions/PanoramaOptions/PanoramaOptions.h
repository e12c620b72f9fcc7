#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <vector>

class ColorRampEdit;
class ColorWgt;
class DeviceManagerAbstract;
class ViewImage;
class tarvCommand;
class Ui_PanoramaOptions;

// The "Display" page of the options dialog: panorama, waterfall, grid, filter
// colour, background and indicator options in seven tabs. Most widgets are
// plain holders that the panorama, the transceiver and main windows and the
// band scope read through `ui`, and that the options dialog stores. The page
// itself sends the spectrum FFT settings over the command bus, announces the
// spectrum, grid and background colours and the background picture, keeps
// the band plan's country, region and band switches, switches the style and
// the high-density variant, the log level and the state hub's
// hide-spectrum-slopes flag.
//
// GUI thread only.
class PanoramaOptions : public QWidget
{
    Q_OBJECT
public:
    // `command` is the main bus object (not owned, outlives the page).
    explicit PanoramaOptions(tarvCommand* command, QWidget* parent = nullptr);
    ~PanoramaOptions() override;

    // Sends the four spectrum settings: ids 15, 16, 17, 18 in that order.
    void setStart();
    // Announces the current look to a newly built panorama.
    void initPanOpt();
    // Not null. Pushes the hide-spectrum-slopes state and follows its check
    // box; the same pointer again does nothing.
    void setManager(DeviceManagerAbstract* manager);

    int getSpectrFftSize() const;
    int getSpectrAveragingType() const;
    int getSpectrAveragingNum() const;
    int getSpectUpdate() const;
    int getSpectFillTransparent() const;
    QColor getSpectrLineColor() const;
    QColor getSpectrFillColor() const;

    // Selects background picture `index` (0..4) as a choice in
    // cbBackgroundImage would. With `mayAsk` false (the settings reader at
    // start), the "User" picture without a path asks for no file: it falls
    // back to the picture applied last, as a missing file does.
    void selectBackgroundImage(int index, bool mayAsk);

    // The form; its widgets belong to the page.
    Ui_PanoramaOptions* ui = nullptr;
    // The sixteen swatches, each named after the form placeholder it sits in.
    ColorWgt* wgtSpectrColorLine = nullptr;
    ColorWgt* wgtSpectrColorFill = nullptr;
    ColorWgt* wgtSpectrGradientTop = nullptr;
    ColorWgt* wgtSpectrGradientBottom = nullptr;
    ColorWgt* wdgGridColor = nullptr;
    ColorWgt* wgtWfMonohromeColor = nullptr;
    ColorWgt* wgtBackgroundSolidColor = nullptr;
    ColorWgt* wgtBackgroundGradientTopColor = nullptr;
    ColorWgt* wgtBackgroundGradientBottomColor = nullptr;
    ColorWgt* wgtFilterAColor = nullptr;
    ColorWgt* wgtFilterABandColor = nullptr;
    ColorWgt* wgtFilterARitColor = nullptr;
    ColorWgt* wgtFilterATxColor = nullptr;
    ColorWgt* wgtFilterATxBandColor = nullptr;
    ColorWgt* wgtFilterBColor = nullptr;
    ColorWgt* wgtFilterBBandColor = nullptr;
    // The waterfall colour ramp; the waterfall converter takes its rampLock.
    ColorRampEdit* colorRampEdit = nullptr;
    // The background preview in wgtImage, shown only for the type "Image".
    ViewImage* preview = nullptr;
    // The last background picture applied (0..4).
    int lastImageIndex = 0;
    // The user's background picture; the settings code reads and writes it.
    QString userImagePath;

public slots:
    void setTxEnable(bool state);
    void retranslate();

    // Mirrors of the spectrum widgets: a call from elsewhere writes the widget
    // first; the value is then sent or announced once.
    // Only a size that is one of the cbFftSize items is taken.
    void setSpectrFftSize(int value);
    void setSpectrAveragingType(int value);
    void setSpectrAveragingNum(int value);
    void setSpectrUpdate(int value);
    void setSpectrLineColor(QColor color);
    void setSpectrFillColor(QColor color);
    void setSpectrFillTransparent(int value);

    // Connected by the options dialog once the region widgets are set.
    void changedAmateurRegion(int index);
    void changedEnableAmateurBand(bool state);

signals:
    void spectrLineColor(QColor color);
    void spectrFillColor(QColor color);
    void spectrFillTransparent(int value);
    void backgroundGradientColors(QColor top, QColor bottom);
    void backgroundImage(QImage img);
    void spectrGridColor(QColor color);
    void titleText(QString text);
    void disconnectSinghals();
    void connectSignals();

private slots:
    void setFftIndex(int index);
    void changedBackgroundGradientColor(QColor color);
    void changedBackgroundImage(int id);
    void openUserImage();
    void changedBackgroundType(int index);
    void setGridColor(QColor color);
    void setGridColor(int value);
    void on4K(bool state);
    void onCountry(int index);

private:
    ColorWgt* makeSwatch(QWidget* placeholder, const QColor& color);
    void sendFftSize(int size);
    void showRestartNotice(const QString& text);
    // The page's own widget connections (dropped and made again around a
    // language switch) and the style connection.
    void connectWidgets();
    void disconnectWidgets();

    tarvCommand* command = nullptr;
    DeviceManagerAbstract* manager = nullptr;
    std::vector<QMetaObject::Connection> widgetConnections;
    QMetaObject::Connection styleConnection;
    // Whether choosing "User" without a path opens the file dialog.
    bool mayAskForUserImage = true;
};
