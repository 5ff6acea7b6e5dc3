#pragma once
// Readable GoogleTest messages for Qt values (found by argument-dependent
// lookup, so they live in the global namespace like the Qt types).

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

inline void PrintTo(QChar c, std::ostream* os) { *os << '\'' << QString(c).toStdString() << '\''; }

inline void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << '{';
    for (qsizetype i = 0; i < l.size(); ++i)
        *os << (i ? ", " : "") << '"' << l[i].toStdString() << '"';
    *os << '}';
}

// Bytes as an escaped C string: printable ASCII as is, the rest as \xNN.
inline void PrintTo(const QByteArray& b, std::ostream* os)
{
    static const char* hex = "0123456789ABCDEF";
    *os << '"';
    for (unsigned char c : b) {
        if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"')
            *os << char(c);
        else
            *os << "\\x" << hex[c >> 4] << hex[c & 15];
    }
    *os << '"';
}
