/*
 * Keeps a password as a salted digest in an INI file and checks candidates against it. store()
 * draws a salt, derives the digest, writes both with the iteration count and then reads the file
 * back. load() is the reader that store(), isConfigured() and verify() share, and its valid flag
 * decides their answers. verify() derives again with the stored salt and count, so changing the
 * default count leaves existing files usable. Nothing is cached between calls.
 */
#include "AdminPassword.h"

#include <QCoreApplication>
#include <QFile>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QSettings>

namespace {
constexpr const char* group = "Administrator";
constexpr const char* keySalt = "Salt";
constexpr const char* keyDigest = "Digest";
constexpr const char* keyIterations = "Iterations";
constexpr int minIterations = 1000;

struct StoredDigest
{
    QByteArray salt;
    QByteArray digest;
    int iterations = 0;
    bool valid = false;
};

// A missing file, a count that is no number or is below 1000, a salt under 8 bytes or a digest
// that is not 32 bytes long all come back with valid false.
StoredDigest load(const QString& file)
{
    StoredDigest d;
    if (!QFile::exists(file))
        return d;
    QSettings s(file, QSettings::IniFormat);
    s.beginGroup(group);
    d.salt = QByteArray::fromHex(s.value(keySalt).toByteArray());
    d.digest = QByteArray::fromHex(s.value(keyDigest).toByteArray());
    bool ok = false;
    d.iterations = s.value(keyIterations).toInt(&ok);
    s.endGroup();
    d.valid = ok && d.iterations >= minIterations && d.salt.size() >= 8
              && d.digest.size() == AdminPassword::digestBytes;
    return d;
}
} // namespace

QString AdminPassword::defaultFile()
{
    return QCoreApplication::applicationDirPath() + "/admin.ini";
}

bool AdminPassword::isAcceptable(const QString& password)
{
    if (password.size() != passwordLength)
        return false;
    for (const QChar c : password) {
        if (!c.isPrint())
            return false;
    }
    return true;
}

bool AdminPassword::store(const QString& password, const QString& file, int iterations)
{
    if (!isAcceptable(password) || iterations < minIterations)
        return false;
    // The 16 bytes are filled as 4 words of 4 bytes. saltBytes must stay a multiple of 4, or the
    // last bytes would remain uninitialised.
    QByteArray salt(saltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()),
                                          saltBytes / static_cast<int>(sizeof(quint32)));
    const QByteArray digest = derive(password, salt, iterations);

    QSettings s(file, QSettings::IniFormat);
    s.beginGroup(group);
    s.setValue(keySalt, salt.toHex());
    s.setValue(keyDigest, digest.toHex());
    s.setValue(keyIterations, iterations);
    s.endGroup();
    // Writes the values out now, so that status() reports a failed write before success is
    // returned.
    s.sync();
    if (s.status() != QSettings::NoError)
        return false;
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                    | QFile::ReadOther);
    return load(file).valid;
}

bool AdminPassword::isConfigured(const QString& file)
{
    return load(file).valid;
}

bool AdminPassword::verify(const QString& candidate, const QString& file)
{
    const StoredDigest d = load(file);
    if (!d.valid)
        return false;
    return constantTimeEquals(derive(candidate, d.salt, d.iterations), d.digest);
}

QByteArray AdminPassword::derive(const QString& password, const QByteArray& salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                              iterations, digestBytes);
}

bool AdminPassword::constantTimeEquals(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    // Differing bits collect here over the whole length, without an early exit.
    unsigned char diff = 0;
    for (int i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}
