<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="xx">
<!-- Test translation of the device options page: every text T[...], the address mask with optional digits. -->
<context>
    <name>Options</name>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=" color:#ffff00;"&gt;PTT switching delays are disabled in CW mode, and with CW manipulation in SSB!&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>T[&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=" color:#ffff00;"&gt;PTT switching delays are disabled in CW mode, and with CW manipulation in SSB!&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;]</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=" font-size:8pt; font-weight:600;"&gt;t&lt;/span&gt;&lt;span style=" font-size:8pt;"&gt; High °C:&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>T[&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=" font-size:8pt; font-weight:600;"&gt;t&lt;/span&gt;&lt;span style=" font-size:8pt;"&gt; High °C:&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;]</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=" font-size:8pt; font-weight:600;"&gt;t&lt;/span&gt;&lt;span style=" font-size:8pt;"&gt; Low °C:&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>T[&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=" font-size:8pt; font-weight:600;"&gt;t&lt;/span&gt;&lt;span style=" font-size:8pt;"&gt; Low °C:&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;]</translation>
    </message>
    <message>
        <source>Attack: </source>
        <translation>T[Attack: ]</translation>
    </message>
    <message>
        <source>Decay: </source>
        <translation>T[Decay: ]</translation>
    </message>
    <message>
        <source>Hang time: </source>
        <translation>T[Hang time: ]</translation>
    </message>
    <message>
        <source> ms</source>
        <translation>T[ ms]</translation>
    </message>
    <message>
        <source>Discover</source>
        <translation>T[Discover]</translation>
    </message>
    <message>
        <source>HF RX:</source>
        <translation>T[HF RX:]</translation>
    </message>
    <message>
        <source>HF TX:</source>
        <translation>T[HF TX:]</translation>
    </message>
    <message>
        <source>VHF RX:</source>
        <translation>T[VHF RX:]</translation>
    </message>
    <message>
        <source>VHF TX:</source>
        <translation>T[VHF TX:]</translation>
    </message>
    <message>
        <source>VOX</source>
        <translation>T[VOX]</translation>
    </message>
    <message>
        <source>DSP</source>
        <translation>T[DSP]</translation>
    </message>
    <message>
        <source>TX</source>
        <translation>T[TX]</translation>
    </message>
    <message>
        <source>CW</source>
        <translation>T[CW]</translation>
    </message>
    <message>
        <source>Ext Ctrl</source>
        <translation>T[Ext Ctrl]</translation>
    </message>
    <message>
        <source>Kestrova</source>
        <translation>T[Kestrova]</translation>
    </message>
    <message>
        <source>Admin</source>
        <translation>T[Admin]</translation>
    </message>
    <message>
        <source> dB</source>
        <translation>T[ dB]</translation>
    </message>
    <message>
        <source>Mic 2</source>
        <translation>T[Mic 2]</translation>
    </message>
    <message>
        <source>Threshold:</source>
        <translation>T[Threshold:]</translation>
    </message>
    <message>
        <source>Mic PC</source>
        <translation>T[Mic PC]</translation>
    </message>
    <message>
        <source>AGC</source>
        <translation>T[AGC]</translation>
    </message>
    <message>
        <source>Long</source>
        <translation>T[Long]</translation>
    </message>
    <message>
        <source>Slow</source>
        <translation>T[Slow]</translation>
    </message>
    <message>
        <source>Med</source>
        <translation>T[Med]</translation>
    </message>
    <message>
        <source>Fast</source>
        <translation>T[Fast]</translation>
    </message>
    <message>
        <source>User</source>
        <translation>T[User]</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>T[Default]</translation>
    </message>
    <message>
        <source>NR</source>
        <translation>T[NR]</translation>
    </message>
    <message>
        <source>Taps:</source>
        <translation>T[Taps:]</translation>
    </message>
    <message>
        <source>Delay:</source>
        <translation>T[Delay:]</translation>
    </message>
    <message>
        <source>Rate:</source>
        <translation>T[Rate:]</translation>
    </message>
    <message>
        <source>Leak:</source>
        <translation>T[Leak:]</translation>
    </message>
    <message>
        <source>ANF</source>
        <translation>T[ANF]</translation>
    </message>
    <message>
        <source>CW APF</source>
        <translation>T[CW APF]</translation>
    </message>
    <message>
        <source>Gain:</source>
        <translation>T[Gain:]</translation>
    </message>
    <message>
        <source>Quality:</source>
        <translation>T[Quality:]</translation>
    </message>
    <message>
        <source>SSB APF</source>
        <translation>T[SSB APF]</translation>
    </message>
    <message>
        <source>Frequency:</source>
        <translation>T[Frequency:]</translation>
    </message>
    <message>
        <source> Hz</source>
        <translation>T[ Hz]</translation>
    </message>
    <message>
        <source>Filter taps</source>
        <translation>T[Filter taps]</translation>
    </message>
    <message>
        <source>SSB:</source>
        <translation>T[SSB:]</translation>
    </message>
    <message>
        <source>AM/NFM:</source>
        <translation>T[AM/NFM:]</translation>
    </message>
    <message>
        <source>DIGL/DIGU:</source>
        <translation>T[DIGL/DIGU:]</translation>
    </message>
    <message>
        <source>CW:</source>
        <translation>T[CW:]</translation>
    </message>
    <message>
        <source>Noise blanker</source>
        <translation>T[Noise blanker]</translation>
    </message>
    <message>
        <source>Threshold NB2</source>
        <translation>T[Threshold NB2]</translation>
    </message>
    <message>
        <source>Threshold NB1</source>
        <translation>T[Threshold NB1]</translation>
    </message>
    <message>
        <source>DSE</source>
        <translation>T[DSE]</translation>
    </message>
    <message>
        <source>Swap channels</source>
        <translation>T[Swap channels]</translation>
    </message>
    <message>
        <source>WFM</source>
        <translation>T[WFM]</translation>
    </message>
    <message>
        <source>USA</source>
        <translation>T[USA]</translation>
    </message>
    <message>
        <source>Tone</source>
        <translation>T[Tone]</translation>
    </message>
    <message>
        <source>Frequency 1:</source>
        <translation>T[Frequency 1:]</translation>
    </message>
    <message>
        <source>Frequency 2:</source>
        <translation>T[Frequency 2:]</translation>
    </message>
    <message>
        <source>Tone 2</source>
        <translation>T[Tone 2]</translation>
    </message>
    <message>
        <source>Voice recorder</source>
        <translation>T[Voice recorder]</translation>
    </message>
    <message>
        <source>Volume for TX:</source>
        <translation>T[Volume for TX:]</translation>
    </message>
    <message>
        <source>PA control</source>
        <translation>T[PA control]</translation>
    </message>
    <message>
        <source>Enable PA in Tone mode</source>
        <translation>T[Enable PA in Tone mode]</translation>
    </message>
    <message>
        <source>NFM</source>
        <translation>T[NFM]</translation>
    </message>
    <message>
        <source>Deviation:</source>
        <translation>T[Deviation:]</translation>
    </message>
    <message>
        <source>High:</source>
        <translation>T[High:]</translation>
    </message>
    <message>
        <source>Enable </source>
        <translation>T[Enable ]</translation>
    </message>
    <message>
        <source>DIGU</source>
        <translation>T[DIGU]</translation>
    </message>
    <message>
        <source>Low:</source>
        <translation>T[Low:]</translation>
    </message>
    <message>
        <source>Offset:</source>
        <translation>T[Offset:]</translation>
    </message>
    <message>
        <source>Sync with RX</source>
        <translation>T[Sync with RX]</translation>
    </message>
    <message>
        <source>PTT switching delay</source>
        <translation>T[PTT switching delay]</translation>
    </message>
    <message>
        <source>Rx to Tx</source>
        <translation>T[Rx to Tx]</translation>
    </message>
    <message>
        <source>Tx to Rx</source>
        <translation>T[Tx to Rx]</translation>
    </message>
    <message>
        <source>AM/DSB</source>
        <translation>T[AM/DSB]</translation>
    </message>
    <message>
        <source>DIGL</source>
        <translation>T[DIGL]</translation>
    </message>
    <message>
        <source>SSB</source>
        <translation>T[SSB]</translation>
    </message>
    <message>
        <source>TX Filter Taps</source>
        <translation>T[TX Filter Taps]</translation>
    </message>
    <message>
        <source>Monitoring in PC</source>
        <translation>T[Monitoring in PC]</translation>
    </message>
    <message>
        <source>Low latency</source>
        <translation>T[Low latency]</translation>
    </message>
    <message>
        <source>RX 1</source>
        <translation>T[RX 1]</translation>
    </message>
    <message>
        <source>Enable Secondary Key</source>
        <translation>T[Enable Secondary Key]</translation>
    </message>
    <message>
        <source>Enable Additional Key</source>
        <translation>T[Enable Additional Key]</translation>
    </message>
    <message>
        <source>Port name:</source>
        <translation>T[Port name:]</translation>
    </message>
    <message>
        <source>Key line:</source>
        <translation>T[Key line:]</translation>
    </message>
    <message>
        <source>PTT line:</source>
        <translation>T[PTT line:]</translation>
    </message>
    <message>
        <source>RX 2</source>
        <translation>T[RX 2]</translation>
    </message>
    <message>
        <source>TX Mode:</source>
        <translation>T[TX Mode:]</translation>
    </message>
    <message>
        <source>160M: </source>
        <translation>T[160M: ]</translation>
    </message>
    <message>
        <source>80M: </source>
        <translation>T[80M: ]</translation>
    </message>
    <message>
        <source>60M: </source>
        <translation>T[60M: ]</translation>
    </message>
    <message>
        <source>40M: </source>
        <translation>T[40M: ]</translation>
    </message>
    <message>
        <source>30M: </source>
        <translation>T[30M: ]</translation>
    </message>
    <message>
        <source>20M: </source>
        <translation>T[20M: ]</translation>
    </message>
    <message>
        <source>17M: </source>
        <translation>T[17M: ]</translation>
    </message>
    <message>
        <source>15M: </source>
        <translation>T[15M: ]</translation>
    </message>
    <message>
        <source>12M: </source>
        <translation>T[12M: ]</translation>
    </message>
    <message>
        <source>10M: </source>
        <translation>T[10M: ]</translation>
    </message>
    <message>
        <source>6M: </source>
        <translation>T[6M: ]</translation>
    </message>
    <message>
        <source>2M: </source>
        <translation>T[2M: ]</translation>
    </message>
    <message>
        <source>1</source>
        <translation>T[1]</translation>
    </message>
    <message>
        <source>2</source>
        <translation>T[2]</translation>
    </message>
    <message>
        <source>3</source>
        <translation>T[3]</translation>
    </message>
    <message>
        <source>4</source>
        <translation>T[4]</translation>
    </message>
    <message>
        <source>5</source>
        <translation>T[5]</translation>
    </message>
    <message>
        <source>6</source>
        <translation>T[6]</translation>
    </message>
    <message>
        <source>7</source>
        <translation>T[7]</translation>
    </message>
    <message>
        <source>RX Mode:</source>
        <translation>T[RX Mode:]</translation>
    </message>
    <message>
        <source>GEN:</source>
        <translation>T[GEN:]</translation>
    </message>
    <message>
        <source>Enable</source>
        <translation>T[Enable]</translation>
    </message>
    <message>
        <source>Thermostat</source>
        <translation>T[Thermostat]</translation>
    </message>
    <message>
        <source>New IP Address:</source>
        <translation>T[New IP Address:]</translation>
    </message>
    <message>
        <source>New Port:</source>
        <translation>T[New Port:]</translation>
    </message>
    <message>
        <source>Set IP Address</source>
        <translation>T[Set IP Address]</translation>
    </message>
    <message>
        <source>Power Correction:</source>
        <translation>T[Power Correction:]</translation>
    </message>
    <message>
        <source>160M</source>
        <translation>T[160M]</translation>
    </message>
    <message>
        <source>80M</source>
        <translation>T[80M]</translation>
    </message>
    <message>
        <source>60M</source>
        <translation>T[60M]</translation>
    </message>
    <message>
        <source>40M</source>
        <translation>T[40M]</translation>
    </message>
    <message>
        <source>2M</source>
        <translation>T[2M]</translation>
    </message>
    <message>
        <source>6M</source>
        <translation>T[6M]</translation>
    </message>
    <message>
        <source>10M</source>
        <translation>T[10M]</translation>
    </message>
    <message>
        <source>12M</source>
        <translation>T[12M]</translation>
    </message>
    <message>
        <source>15M</source>
        <translation>T[15M]</translation>
    </message>
    <message>
        <source>17M</source>
        <translation>T[17M]</translation>
    </message>
    <message>
        <source>20M</source>
        <translation>T[20M]</translation>
    </message>
    <message>
        <source>30M</source>
        <translation>T[30M]</translation>
    </message>
    <message>
        <source>DITH</source>
        <translation>T[DITH]</translation>
    </message>
    <message>
        <source>RAND</source>
        <translation>T[RAND]</translation>
    </message>
    <message>
        <source>PGA</source>
        <translation>T[PGA]</translation>
    </message>
    <message>
        <source>BPS</source>
        <translation>T[BPS]</translation>
    </message>
    <message>
        <source>Frequency coefficient:</source>
        <translation>T[Frequency coefficient:]</translation>
    </message>
    <message>
        <source>Firmware update</source>
        <translation>T[Firmware update]</translation>
    </message>
    <message>
        <source>Predistorter</source>
        <translation>T[Predistorter]</translation>
    </message>
    <message>
        <source>Alpha: 0.5100</source>
        <translation>T[Alpha: 0.5100]</translation>
    </message>
    <message>
        <source>   Beta:</source>
        <translation>T[   Beta:]</translation>
    </message>
    <message>
        <source>Kalyx2 buttons</source>
        <translation>T[Kalyx2 buttons]</translation>
    </message>
    <message>
        <source>pLabelKestrovaMessage</source>
        <translation>T[pLabelKestrovaMessage]</translation>
    </message>
    <message>
        <source>Push WRITE button after changing coefficients.</source>
        <translation>T[Push WRITE button after changing coefficients.]</translation>
    </message>
    <message>
        <source>Power correction:</source>
        <translation>T[Power correction:]</translation>
    </message>
    <message>
        <source>OF0</source>
        <translation>T[OF0]</translation>
    </message>
    <message>
        <source>OF1</source>
        <translation>T[OF1]</translation>
    </message>
    <message>
        <source>OF2</source>
        <translation>T[OF2]</translation>
    </message>
    <message>
        <source>OF3</source>
        <translation>T[OF3]</translation>
    </message>
    <message>
        <source>Power Meter Correction:</source>
        <translation>T[Power Meter Correction:]</translation>
    </message>
    <message>
        <source>Frequency corection:</source>
        <translation>T[Frequency corection:]</translation>
    </message>
    <message>
        <source>Preamp correction:</source>
        <translation>T[Preamp correction:]</translation>
    </message>
    <message>
        <source>LNA -20dB</source>
        <translation>T[LNA -20dB]</translation>
    </message>
    <message>
        <source>LNA -10dB</source>
        <translation>T[LNA -10dB]</translation>
    </message>
    <message>
        <source>LNA 0dB</source>
        <translation>T[LNA 0dB]</translation>
    </message>
    <message>
        <source>LNA +10dB</source>
        <translation>T[LNA +10dB]</translation>
    </message>
    <message>
        <source>HF Preamp -20dB</source>
        <translation>T[HF Preamp -20dB]</translation>
    </message>
    <message>
        <source>HF Preamp -10dB</source>
        <translation>T[HF Preamp -10dB]</translation>
    </message>
    <message>
        <source>HF Preamp 0dB</source>
        <translation>T[HF Preamp 0dB]</translation>
    </message>
    <message>
        <source>HF Preamp +10dB</source>
        <translation>T[HF Preamp +10dB]</translation>
    </message>
    <message>
        <source>VHF Preamp -20dB</source>
        <translation>T[VHF Preamp -20dB]</translation>
    </message>
    <message>
        <source>VHF Preamp -10dB</source>
        <translation>T[VHF Preamp -10dB]</translation>
    </message>
    <message>
        <source>VHF Preamp 0dB</source>
        <translation>T[VHF Preamp 0dB]</translation>
    </message>
    <message>
        <source>VHF Preamp +10dB</source>
        <translation>T[VHF Preamp +10dB]</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>T[Save]</translation>
    </message>
    <message>
        <source>Load</source>
        <translation>T[Load]</translation>
    </message>
    <message>
        <source>Read</source>
        <translation>T[Read]</translation>
    </message>
    <message>
        <source>Write</source>
        <translation>T[Write]</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>T[Form]</translation>
    </message>
    <message>
        <source>SDR Address:</source>
        <translation>T[SDR Address:]</translation>
    </message>
    <message>
        <source>SDR Port:</source>
        <translation>T[SDR Port:]</translation>
    </message>
    <message>
        <source>Sample Rate:</source>
        <translation>T[Sample Rate:]</translation>
    </message>
    <message>
        <source>SDR Info</source>
        <translation>T[SDR Info]</translation>
    </message>
    <message>
        <source>Disable audio output</source>
        <translation>T[Disable audio output]</translation>
    </message>
    <message>
        <source>Use wide RX filter</source>
        <translation>T[Use wide RX filter]</translation>
    </message>
    <message>
        <source>Auto enable</source>
        <translation>T[Auto enable]</translation>
    </message>
    <message>
        <source>Use VHF LNA</source>
        <translation>T[Use VHF LNA]</translation>
    </message>
    <message>
        <source>Use external reference</source>
        <translation>T[Use external reference]</translation>
    </message>
    <message>
        <source>VOX enable</source>
        <translation>T[VOX enable]</translation>
    </message>
    <message>
        <source>Timeout to RX:</source>
        <translation>T[Timeout to RX:]</translation>
    </message>
    <message>
        <source>Mic 1</source>
        <translation>T[Mic 1]</translation>
    </message>
    <message>
        <source>39062.5</source>
        <translation>T[39062.5]</translation>
    </message>
    <message>
        <source>78125</source>
        <translation>T[78125]</translation>
    </message>
    <message>
        <source>156250</source>
        <translation>T[156250]</translation>
    </message>
    <message>
        <source>312500</source>
        <translation>T[312500]</translation>
    </message>
    <message>
        <source>A1</source>
        <translation>T[A1]</translation>
    </message>
    <message>
        <source>A2</source>
        <translation>T[A2]</translation>
    </message>
    <message>
        <source>A3</source>
        <translation>T[A3]</translation>
    </message>
    <message>
        <source>ADC IN</source>
        <translation>T[ADC IN]</translation>
    </message>
    <message>
        <source>DAC OUT</source>
        <translation>T[DAC OUT]</translation>
    </message>
    <message>
        <source>Dash: DTR    Dot: RTS</source>
        <translation>T[Dash: DTR    Dot: RTS]</translation>
    </message>
    <message>
        <source>Dot: RTS       Dash: DTR</source>
        <translation>T[Dot: RTS       Dash: DTR]</translation>
    </message>
    <message>
        <source>None</source>
        <translation>T[None]</translation>
    </message>
    <message>
        <source>DTR</source>
        <translation>T[DTR]</translation>
    </message>
    <message>
        <source>RTS</source>
        <translation>T[RTS]</translation>
    </message>
</context>
</TS>
