#pragma once
// What the save's checks, expense and receivable steps prepare while the
// save asks its questions, kept on the screen's logic until the save's
// transaction writes it.

#include "invoicing/verificacoes_nota.h"

namespace krav {

struct PreparoGravacaoNota {
    bool verificado = false;
    ResultadoVerificacao verificacao;
};

} // namespace krav
