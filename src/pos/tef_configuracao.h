#pragma once
// Card-payment (TEF) configuration of the station: which managers "TEF.Ini"
// enables and where each one exchanges its files.
//
// On this platform the managers' fixed folders live under one root, the
// setting `KRAV_TEF` (default: the folder "tef" of the installation):
// GP1 uses TEF_DIAL/REQ and TEF_DIAL/RESP and is started from
// tef_dial/tef_dial, GP2 the same with TEF_DISC and tef_disc. GP3 has no
// folders of its own: it exchanges in the station folder and nothing is
// started for it.

#include <QString>

namespace krav {

struct TTEF {
    QString Gerenciador;          ///< "GP1", "GP2" or "GP3"
    bool GP1 = false;
    bool GP2 = false;
    bool GP3 = false;
    bool Ativo = false;
    QString DiretorioRequisicao;
    QString DiretorioResposta;
    int QtdGerenciadores = 0;
};

/// The process's configuration (`ConfiguracaoTef`).
TTEF& ConfiguracaoTef();

/// Reads "TEF.Ini" of the station folder, else of the installation folder
/// (names, section and keys found without regard to case). Without the
/// file card payment stays off silently; with no key TRUE it says
/// "Nunhum gerenciador padrão está configurado".
void LeConfiguracaoTEF();

/// Folders and program of a manager.
struct PastasGerenciador {
    QString requisicao;
    QString resposta;
    QString programa;  ///< empty: nothing to start
};
PastasGerenciador pastasGerenciador(const QString& gerenciador);

/// The root of the managers' folders (`KRAV_TEF`).
QString raizTef();

} // namespace krav
