<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>Tarvos2</name>
    <message>
        <source>There are other </source>
        <translation>Уже запущены другие экземпляры </translation>
    </message>
    <message>
        <source> instances running.</source>
        <translation>.</translation>
    </message>
    <message>
        <source>Are you sure want to continue?</source>
        <translation>Вы уверены, что хотите продолжить?</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Set Password</source>
        <translation>Введите пароль</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Пароль:</translation>
    </message>
    <message>
        <source>Incorrect password!</source>
        <translation>Неверный пароль!</translation>
    </message>
</context>
</TS>
