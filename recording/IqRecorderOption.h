#pragma once

#include "IQFile.h"

#include <QWidget>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

class Ui_IqRecorderOption
{
public:
    QGridLayout* gridLayout = nullptr;
    QLabel* label = nullptr;
    QLineEdit* lePath = nullptr;
    QPushButton* pbOpen = nullptr;
    QLabel* label_2 = nullptr;
    QComboBox* cbIqFormat = nullptr;

    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};

// The "IQ Recorder" page: the folder IQ recordings go into and their file
// layout. Rows of the format box: 0 "Tarvos2" (own layout, 0), 1 "HDSDR"
// (2), 2 "Standart WAVE" (plain, 1).
class IqRecorderOption : public QWidget
{
    Q_OBJECT
public:
    // Starts with "<home>/Tarvos2" (created) and row 0.
    explicit IqRecorderOption(QWidget* parent = nullptr);
    ~IqRecorderOption() override;

    const Ui_IqRecorderOption& ui() const { return m_ui; }

    QString path() const;
    // Takes only a folder that exists; emits nothing.
    void setPath(const QString& path);
    zq::file::IQFile::Format format() const;
    // Values outside 0 ... 2 are ignored.
    void setFormat(zq::file::IQFile::Format format);
    // Measures the format rows again after a display-scale change.
    void on4K();

    static zq::file::IQFile::Format formatOfRow(int row);

signals:
    // Only from the folder chooser.
    void pathChanged(QString path);
    // From every change of the format row.
    void formathChanged(zq::file::IQFile::Format format);

public slots:
    void onOpenPath();

protected:
    void changeEvent(QEvent* event) override;

private:
    Ui_IqRecorderOption m_ui;
};
