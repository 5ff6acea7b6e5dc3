#include "invoicing/tela/lista_notas.h"

#include "data/dataset.h"
#include "data/indice_na_busca.h"
#include "data/indice_no_fim.h"
#include "services/registro.h"

#include <QDate>

namespace krav {

namespace {

struct Ordem {
    const char* nome;
    const char* indice; ///< empty: the primary key, which begins with the number
    const char* campo;
};

// "Nome Cliente" runs on the client-code index: the name only finds the code.
const Ordem kOrdens[] = {
    {"Cod.Cliente", "Cliente", "Cod_Clifor"},
    {"Nota", "", "Num_Nota"},
    {"Nat.Operação", "CFOP", "Nat_Oper"},
    {"Nome Cliente", "Cliente", "Cod_Clifor"},
    {"Data Entrada", "Entrada", "DT_ENTRADA"},
};

const Ordem* procuraOrdem(const QString& nome)
{
    for (const Ordem& o : kOrdens)
        if (nome == QString::fromUtf8(o.nome))
            return &o;
    return nullptr;
}

} // namespace

ListaNotasLogica::ListaNotasLogica(Table& notas, int filial)
    : notas_(notas), filial_(filial), ordem_(QStringLiteral("Nota"))
{
}

QStringList ListaNotasLogica::ordens()
{
    QStringList r;
    for (const Ordem& o : kOrdens)
        r << QString::fromUtf8(o.nome);
    return r;
}

QStringList ListaNotasLogica::camposLidos()
{
    static const QStringList campos = {
        QStringLiteral("SISTEMA"),     QStringLiteral("Emitente"),  QStringLiteral("Num_Nota"),   QStringLiteral("Tipo_Nota"),
        QStringLiteral("Cod_Clifor"),  QStringLiteral("DT_ENTRADA"), QStringLiteral("DT_EMISSAO"), QStringLiteral("Est_Hist"),
        QStringLiteral("Nat_Oper"),    QStringLiteral("COMPLNATOP"), QStringLiteral("RetornoCanhoto"), QStringLiteral("Cod_Vend1"),
        QStringLiteral("VLR_ICMS"),    QStringLiteral("VLR_IPI"),   QStringLiteral("Vlr_Pis"),    QStringLiteral("Vlr_Cofins"),
        QStringLiteral("VLR_DESCON"),  QStringLiteral("VLR_NOTA"),  QStringLiteral("ChaveAcesso"), QStringLiteral("Protocolo"),
        QStringLiteral("Anulada")};
    return campos;
}

bool ListaNotasLogica::mudaOrdem(const QString& ordem, const std::function<int()>& pesquisaNome, Mudanca& m)
{
    const Ordem* o = procuraOrdem(ordem);
    if (!o)
        return false;
    const bool porNome = ordem == QLatin1String("Nome Cliente");
    const QString efetiva = porNome ? QStringLiteral("Cod.Cliente") : ordem;
    // The client is chosen first, so the list reloads once, straight at
    // the client's first document.
    const int codigo = porNome && pesquisaNome ? pesquisaNome() : 0;
    bool pousou = false;
    if (codigo > 0 && notas_.Active() && notas_.State() == dsBrowse) {
        try {
            pousou = SetIndexNameEm(notas_, QString::fromLatin1(o->indice), {filial_, qlonglong(codigo)});
        } catch (const std::exception&) {
            try {
                notas_.Close();
            } catch (const std::exception&) {
            }
        }
    }
    if (!pousou && !trocaIndice(QString::fromLatin1(o->indice)))
        return false;
    ordem_ = efetiva;
    m = Mudanca{efetiva, efetiva, QString(), !porNome};
    if (ordem == QLatin1String("Data Entrada"))
        notas_.Last();
    if (codigo > 0) {
        m.pesquisa = QString::number(codigo);
        if (!pousou)
            pesquisa(m.pesquisa);
    }
    return true;
}

bool ListaNotasLogica::trocaIndice(const QString& indice)
{
    // The open list changes its order in place: one read of the new order's
    // first page, the cursor's columns and statements kept. Closing and
    // opening again, with its retries and message, is what is left when
    // that fails.
    if (notas_.Active() && notas_.State() == dsBrowse) {
        try {
            indice == QLatin1String("Entrada") ? SetIndexNameNoFim(notas_, indice) : notas_.SetIndexName(indice);
            return true;
        } catch (const std::exception&) {
            // whatever the failed reload left: the usual switch from closed
            try {
                notas_.Close();
            } catch (const std::exception&) {
            }
        }
    }
    return TrocaIndiceTabela(notas_, indice);
}

bool ListaNotasLogica::pesquisa(const QString& texto)
{
    const Ordem* o = procuraOrdem(ordem_);
    if (!o || texto.isEmpty() || !notas_.Active())
        return false;
    QVariant valor;
    if (QLatin1String(o->campo) == QLatin1String("DT_ENTRADA")) {
        if (texto.size() != 10)
            return false;
        const QDate d = QDate::fromString(texto, QStringLiteral("dd/MM/yyyy"));
        if (!d.isValid())
            return false;
        valor = d;
    } else {
        bool ok = false;
        const qlonglong n = texto.trimmed().toLongLong(&ok);
        if (!ok)
            return false;
        valor = n;
    }
    notas_.FindNearest({filial_, valor});
    return true;
}

} // namespace krav
