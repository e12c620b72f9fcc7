#include "IqRecorderOption.h"

#include <QEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>

void Ui_IqRecorderOption::setupUi(QWidget* form)
{
    form->setObjectName(QStringLiteral("IqRecorderOption"));
    form->resize(681, 377);
    gridLayout = new QGridLayout(form);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    label = new QLabel(form);
    label->setObjectName(QStringLiteral("label"));
    gridLayout->addWidget(label, 0, 0);
    lePath = new QLineEdit(form);
    lePath->setObjectName(QStringLiteral("lePath"));
    lePath->setReadOnly(true);
    lePath->setMinimumWidth(350);
    gridLayout->addWidget(lePath, 0, 1, 1, 2);
    pbOpen = new QPushButton(form);
    pbOpen->setObjectName(QStringLiteral("pbOpen"));
    gridLayout->addWidget(pbOpen, 0, 3);
    gridLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 4);
    label_2 = new QLabel(form);
    label_2->setObjectName(QStringLiteral("label_2"));
    label_2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    gridLayout->addWidget(label_2, 1, 0);
    cbIqFormat = new QComboBox(form);
    cbIqFormat->setObjectName(QStringLiteral("cbIqFormat"));
    cbIqFormat->setMaximumWidth(200);
    cbIqFormat->addItem(QString());
    cbIqFormat->addItem(QString());
    cbIqFormat->addItem(QString());
    gridLayout->addWidget(cbIqFormat, 1, 1);
    gridLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 2, 1, 3);
    gridLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 1, 1, 4);
    retranslateUi(form);
    cbIqFormat->setCurrentIndex(0);
}

void Ui_IqRecorderOption::retranslateUi(QWidget* form)
{
    const char* c = "IqRecorderOption";
    form->setWindowTitle(QCoreApplication::translate(c, "Form"));
    label->setText(QCoreApplication::translate(c, "IQ Path:"));
    pbOpen->setText(QCoreApplication::translate(c, "Open"));
    label_2->setText(QCoreApplication::translate(c, "Format:"));
    cbIqFormat->setItemText(0, QCoreApplication::translate(c, "Tarvos2"));
    cbIqFormat->setItemText(1, QCoreApplication::translate(c, "HDSDR"));
    cbIqFormat->setItemText(2, QCoreApplication::translate(c, "Standart WAVE"));
}

void IqRecorderOption::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        m_ui.retranslateUi(this);
    QWidget::changeEvent(event);
}

IqRecorderOption::IqRecorderOption(QWidget* parent) : QWidget(parent)
{
    m_ui.setupUi(this);
    const QString folder = QDir::homePath() + QStringLiteral("/Tarvos2");
    m_ui.lePath->setText(folder);
    QDir().mkpath(folder);
    connect(m_ui.pbOpen, &QPushButton::clicked, this, &IqRecorderOption::onOpenPath);
    connect(m_ui.cbIqFormat, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int row) { emit formathChanged(formatOfRow(row)); });
}

IqRecorderOption::~IqRecorderOption() = default;

zq::file::IQFile::Format IqRecorderOption::formatOfRow(int row)
{
    switch (row) {
    case 0: return zq::file::IQFile::Own;
    case 1: return zq::file::IQFile::Hdsdr;
    default: return zq::file::IQFile::Wave;
    }
}

QString IqRecorderOption::path() const
{
    return m_ui.lePath->text();
}

void IqRecorderOption::setPath(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return;
    m_ui.lePath->setText(path);
}

zq::file::IQFile::Format IqRecorderOption::format() const
{
    return formatOfRow(m_ui.cbIqFormat->currentIndex());
}

void IqRecorderOption::setFormat(zq::file::IQFile::Format format)
{
    switch (static_cast<int>(format)) {
    case 0: m_ui.cbIqFormat->setCurrentIndex(0); break;
    case 1: m_ui.cbIqFormat->setCurrentIndex(2); break;
    case 2: m_ui.cbIqFormat->setCurrentIndex(1); break;
    default: break;
    }
}

void IqRecorderOption::on4K()
{
    for (int i = 0; i < m_ui.cbIqFormat->count(); ++i) {
        const QString text = m_ui.cbIqFormat->itemText(i);
        m_ui.cbIqFormat->setItemText(i, QString());
        m_ui.cbIqFormat->setItemText(i, text);
    }
}

void IqRecorderOption::onOpenPath()
{
    const QString folder = QFileDialog::getExistingDirectory(
        this, tr("Open Directory"), m_ui.lePath->text(),
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    if (folder.isEmpty())
        return;
    m_ui.lePath->setText(folder);
    emit pathChanged(folder);
}
