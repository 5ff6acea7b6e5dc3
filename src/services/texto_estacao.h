#pragma once
// Text files that older stations wrote: UTF-8 when the bytes decode as
// such, else the Windows code page of those stations.

#include <QByteArray>
#include <QString>

namespace krav {

QString TextoArquivoEstacao(const QByteArray& bytes);

} // namespace krav
