#pragma once

#include "AntennaSwitcherAbstract.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QMargins;
class QMenu;
class QPushButton;
class QSettings;
class QSpacerItem;
class QWidget;
class QWidgetAction;
class RxAntControl;

// The antenna panel of the main window: one HF receive antenna shared by all
// transceivers, one HF transmit antenna per transceiver, one VHF receive and
// one VHF transmit antenna, the receive-only ("RX ANT") mode with its
// receive-only antenna, "RX ONLY" marks that keep an antenna out of every
// transmit list, and the "Save per band" choice. The combo boxes and buttons
// hold the state. GUI thread only; every connection is direct.
class AntSwitcher : public AntennaSwitcherAbstract
{
    Q_OBJECT
public:
    // The program's switcher, created without a parent on first use; the
    // main window deletes it, and the next call creates a new one.
    static AntSwitcher* instance();
    explicit AntSwitcher(QObject* parent = nullptr);
    ~AntSwitcher() override;

    int rxHfIndex() const override;
    // 0 for a transceiver that does not exist.
    int txHfIndex(uint trx) const override;
    int rxVhfIndex() const override;
    int txVhfIndex() const override;

    QWidget* widget() const;
    // The panel widget is visible.
    bool isEnable() const;
    // Any combo box holds an antenna: then the settings and the profile are
    // written (and a profile read) whether the panel is shown or not.
    bool holdsAntennas() const;
    void setTrxCount(uint count);
    void setRxHf(const QStringList& names);
    void setTxHf(const QStringList& names);
    void setRxVhf(const QStringList& names);
    void setTxVhf(const QStringList& names);
    // Rebuilds the rows, combo boxes and RX ONLY buttons from the count and
    // the four name lists.
    void build();
    void set4K(bool on);

    bool isRxOnlyEnable() const;
    bool savePerBand() const;
    // False when RX ONLY button i is checked.
    bool isTxHfOutEnable(uint i) const;
    // The first checked RX ONLY button, or -1.
    int rxOnly() const;
    QPushButton* getRxAntButton(uint i) const;

    void writeSettings(QSettings* settings);
    void readSettings(QSettings* settings);
    void writeProfile(QSettings* settings);
    void readProfile(QSettings* settings);

    // The widgets, for the windows that show them and for tests.
    QComboBox* rxHfBox() const { return m_rxHf; }
    QComboBox* rxVhfBox() const { return m_rxVhf; }
    QComboBox* txVhfBox() const { return m_txVhf; }
    QComboBox* antennaBox() const { return m_antenna; }
    QComboBox* txHfBox(uint trx) const;
    QPushButton* rxAntButton() const { return m_rxAntButton; }
    QCheckBox* savePerBandBox() const { return m_savePerBand; }
    QMenu* menu() const { return m_menu; }
    RxAntControl* rxAntControl() const { return m_rxAntControl; }

public slots:
    void postInit();
    void setRxHfIndex(int index);
    // Does nothing: the HF transmit antenna is chosen per transceiver.
    void setTxHfIndex(int index);
    void setTxHfIndex(uint trx, uint index);
    void setRxVhfIndex(int index);
    void setTxVhfIndex(int index);
    void setRxOnlyAnt(int index, bool on);
    void switchRxAnt();
    void onTxVhfMode(quint32 trx, bool state);
    void onRxVhfMode(quint32 trx, bool state);
    void onRxHfIndex(int index);
    void onTxHfIndex(int index);
    void onRxVhfIndex(int index);
    void onTxVhfIndex(int index);
    void onRxOnly(bool on);
    void onRxAnt(bool on);
    void onRxAntChanged(int index);
    void onSavePerBand(bool on);

signals:
    // Never emitted; listeners connect to it all the same.
    void txHfChanged(int index);
    void txHfChanged(uint trx, uint index);
    // Item index of the transmit lists enabled or disabled; -1: all items.
    void txHfEnableChanged(int index, bool state);
    void rxAntChanged(int index, bool state);
    void rxVhfMode(uint trx, bool state);
    void txVhfMode(uint trx, bool state);
    void rxAntEnable(int index, bool enable);
    void savePerBandChanged(bool state);
    void rxOnlyChanged(bool state);
    // RX ANT mode ended: the HF receive antenna to go back to.
    void restoreHfAnt(int index);

private:
    void createWidgets();
    QWidget* makeRow(const QString& label, QComboBox* box, const QMargins& margins, QLabel** labelOut = nullptr);
    void updateRxAnt();
    void setDisableRxOnlyButton(int index);
    void followRxOnlyButton();
    static void setItemEnable(QComboBox* box, int index, bool enable);
    static void selectStored(QComboBox* box, const QVariant& value);
    QList<QComboBox*> allBoxes() const;

    uint m_trxCount = 1;
    QStringList m_rxHfNames;
    QStringList m_txHfNames;
    QStringList m_rxVhfNames;
    QStringList m_txVhfNames;
    QList<QComboBox*> m_txHf;
    QList<QLabel*> m_txLabels;
    QList<QWidget*> m_txRows;
    QList<QWidgetAction*> m_txActions;
    QList<QMetaObject::Connection> m_txConnections;
    QList<QPushButton*> m_rxOnlyButtons;
    QList<QSpacerItem*> m_spacers;
    bool m_pendingRxAnt = false;
    RxAntControl* m_rxAntControl = nullptr;

    // The layout that takes the panel owns it from then on.
    QPointer<QWidget> m_widget;
    QPushButton* m_antButton = nullptr;
    QPushButton* m_rxAntButton = nullptr;
    QPushButton* m_rxAntMenuButton = nullptr;
    QMenu* m_menu = nullptr;
    QMenu* m_rxAntMenu = nullptr;
    QLabel* m_title = nullptr;
    QCheckBox* m_savePerBand = nullptr;
    QComboBox* m_rxHf = nullptr;
    QComboBox* m_rxVhf = nullptr;
    QComboBox* m_txVhf = nullptr;
    QComboBox* m_antenna = nullptr;
    QWidget* m_rxOnlyWidget = nullptr;
    QGridLayout* m_rxOnlyGrid = nullptr;
    QWidgetAction* m_rxOnlyAction = nullptr;
};
