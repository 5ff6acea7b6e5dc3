/*
 * Hands out document numbers by raising counters, with numeracaoNota() as the state shared across
 * the run. contadorDoModo picks the field and how it is held; ProximoNumeroNota then either leaves
 * the branch row in edit or lets TDMFilial store the number at once. NSU numbers go through
 * ReservaNsu, where trava must succeed before toma.
 */
#include "invoicing/inclusao/numeracao_nota.h"

#include "core/contexto.h"
#include "data/erros.h"
#include "data/modulos/dm_filial.h"
#include "invoicing/tela/instalacoes_fatura.h"
#include "services/registro.h"

namespace krav {

EstadoNumeracao& numeracaoNota()
{
    static EstadoNumeracao e;
    return e;
}

ContadorNota contadorDoModo(int modo, bool scanAtiva, int fatModNf)
{
    if (modo == 0)
        return scanAtiva ? ContadorNota{QStringLiteral("UltimoNumeroNfScan"), true}
                         : ContadorNota{QStringLiteral("UltimaNota"), false};
    if (modo == 6 && fatModNf == instalacoes::CfrNumeraPelaNota)
        return {QStringLiteral("UltimaNota"), true};
    return {QStringLiteral("UltimCupom"), false};
}

int ProximoNumeroNota(int modo)
{
    EstadoNumeracao& est = numeracaoNota();
    // The contingency series has a counter for single-series invoices only;
    // a mode forced after the chooser numbers from its own counter.
    if (modo != 0)
        est.NumeracaoScanAtiva = false;
    const ContadorNota c = contadorDoModo(modo, est.NumeracaoScanAtiva, contexto().FatModNf);
    TDMFilial& dm = DMFilial();
    if (c.ficaEmEdicao) {
        Table& f = dm.TFilial;
        if (!TravaRegistro(f, EsperaNumeracaoMs))
            return 0;
        const int n = int(f[c.campo].AsInteger()) + 1;
        f[c.campo].SetAsInteger(n);
        return n;
    }
    // Repeats until a number is obtained or the user declines to wait.
    for (;;) {
        try {
            return int(dm.ProximoNumero(c.campo));
        } catch (const ErroRegistroBloqueado&) {
            if (!PerguntaRegistroBloqueado())
                return 0;
        }
    }
}

bool DevolveNumeroNota(Table& filial, const QString& contador, int numero)
{
    // With the counter at 120, giving back 120 leaves 119; a counter already at 121 stays as it
    // is.
    const qint64 atual = filial[contador].AsInteger();
    if (atual != numero || atual <= 0)
        return false;
    filial[contador].SetAsInteger(atual - 1);
    return true;
}

namespace {

Table& configuracao()
{
    Table& t = DMFilial().TFaturCfg;
    if (!t.Active())
        t.Open();
    return t;
}

} // namespace

int ProximoNsu()
{
    ReservaNsu r;
    if (!r.trava())
        return 0;
    return r.toma();
}

ReservaNsu::ReservaNsu() : cfg_(&configuracao()) {}

ReservaNsu::~ReservaNsu()
{
    // Cancels an edit that toma never posted, releasing the row. Exceptions are swallowed because
    // one leaving a destructor would end the program.
    if (travado_ && cfg_->State() == dsEdit) {
        try {
            cfg_->Cancel();
        } catch (...) {
        }
    }
}

bool ReservaNsu::trava()
{
    travado_ = TravaRegistro(*cfg_, EsperaNumeracaoMs);
    return travado_;
}

int ReservaNsu::toma()
{
    if (!travado_ || cfg_->State() != dsEdit)
        return 0;
    const int n = int(cfg_->FieldByName(QStringLiteral("NSU")).AsInteger()) + 1;
    cfg_->FieldByName(QStringLiteral("NSU")).SetAsInteger(n);
    cfg_->Post();
    // Cleared only after Post, so if Post throws the destructor still cancels the edit.
    travado_ = false;
    return n;
}

} // namespace krav
