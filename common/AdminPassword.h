#pragma once

#include <QByteArray>
#include <QString>

// The administrator password of an installation. Only a salted PBKDF2
// (HMAC-SHA-256) digest of it is kept, in "admin.ini" in the program's folder
// (written by whoever installs the program; see `store`). The password itself
// is never stored, logged or kept once checked.
class AdminPassword
{
public:
    // Digest parameters of newly stored passwords.
    static constexpr int saltBytes = 16;
    static constexpr int digestBytes = 32;
    static constexpr int defaultIterations = 100000;
    // A password is exactly this many printable characters.
    static constexpr int passwordLength = 16;

    // "admin.ini" in the program's folder.
    static QString defaultFile();

    // Exactly 16 characters, none of them a control character.
    static bool isAcceptable(const QString& password);

    // Replaces the stored digest with one of `password` under a fresh random
    // salt. Refuses a password that is not acceptable. True when written.
    static bool store(const QString& password, const QString& file = defaultFile(),
                      int iterations = defaultIterations);

    // Whether `file` holds a usable digest.
    static bool isConfigured(const QString& file = defaultFile());

    // True when `candidate` is the stored password (whole, case-sensitive).
    // Always false while no password is configured. The digests are compared
    // in constant time.
    static bool verify(const QString& candidate, const QString& file = defaultFile());

    // PBKDF2-HMAC-SHA-256 of the UTF-8 password.
    static QByteArray derive(const QString& password, const QByteArray& salt, int iterations);

    // Byte comparison whose duration does not depend on where the inputs differ.
    static bool constantTimeEquals(const QByteArray& a, const QByteArray& b);
};
