#pragma once
// The session as the invoice screen finds it at one branch: the branch
// current, invoicing mode, the branch tables open and on its row.
#include "core/contexto.h"
#include "data/modulos/dm_filial.h"

#include <QString>

namespace krav::bench {

inline void abreFilialFatura(int filial)
{
    Contexto& c = contexto();
    c.FilialAtual = filial;
    c.FilialAtualTexto = QString::number(filial);
    c.FatModNf = 1;
    c.ModoFaturamento = QStringLiteral("FAT");
    DMFilial().AbreTabelas();
    DMFilial().PosicionaFilial(filial);
}

} // namespace krav::bench
