// How the fuzz targets make text of the fuzzer's bytes, and report what they found. The first byte
// chooses how the rest becomes text: '0' UTF-8, '1' Latin-1, '2' UTF-16 (any code units, lone
// surrogates included); other bytes pick the same way by their value modulo 3.
#pragma once

#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tavik::fuzz {

// `size` is at least 1.
inline QString textFrom(const uint8_t *data, size_t size)
{
    const char *bytes = reinterpret_cast<const char *>(data + 1);
    const qsizetype length = qsizetype(size - 1);
    switch (data[0] % 3) {
    case 0:
        return QString::fromUtf8(bytes, length);
    case 1:
        return QString::fromLatin1(bytes, length);
    default: {
        QString text(length / 2, Qt::Uninitialized);
        std::memcpy(text.data(), bytes, size_t(length / 2) * sizeof(char16_t));
        return text;
    }
    }
}

// Texts go out percent-encoded, so that every code unit of the input can be read back.
inline QByteArray printable(const QString &text)
{
    return text.toUtf8().toPercentEncoding();
}

} // namespace tavik::fuzz
