/*
 * Turns a choice made in a dialog into a settlement value; the code here writes no rows.
 * MostraBaixaEntrada reads three code/name lists, builds the fields from the names and, on
 * confirmation, maps list positions back to codes. ConfereBaixaEntrada then judges that plain data
 * without touching dialog or database, and its variant carries either a message to show or the
 * settlement to return.
 */
#include "pos/baixa_entrada_caixa.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "invoicing/gravacao/dialogos_nota.h"
#include "pos/dialogos_pagamento.h"
#include "services/senhas.h"

namespace krav {

// The first failing check ends the function, so the operator sees one message at a time. A code of
// 0 means nothing was chosen.
std::variant<QString, BaixaEntradaCupom> ConfereBaixaEntrada(const EscolhaBaixaEntrada& e, Moeda total, bool dividida)
{
    if (e.codCaixa == 0)
        return QStringLiteral("Informe o código do caixa!");
    if (e.codHisto == 0)
        return QStringLiteral("Informe o histórico da baixa!");
    BaixaEntradaCupom b{e.codCaixa, e.codHisto, {}};
    if (!dividida) {
        // A missing form passes here when the form table is empty, and is then recorded as form 0.
        // The amount recorded is `total`, whatever value came in the part.
        const int forma = e.partes.empty() ? 0 : e.partes.front().formaPagto;
        if (forma == 0 && e.haFormas)
            return QStringLiteral("Informe a forma de pagamento!");
        b.partes.push_back({forma, total});
        return b;
    }
    Moeda soma;
    for (const auto& p : e.partes)
        soma += p.valor;
    // The comparison has no tolerance: 60,00 + 39,99 against 100,00 is refused.
    if (soma != total)
        return QStringLiteral("Valores informados não fecham com o total!");
    // A zero row needs no form and is dropped: with a total of 100, rows of 60, 40 and 0 give two
    // parts.
    for (const auto& p : e.partes) {
        if (p.valor > Moeda() && p.formaPagto == 0)
            return QStringLiteral("Valor sem forma de pagamento!");
        if (p.valor > Moeda())
            b.partes.push_back(p);
    }
    return b;
}

namespace {

// Parallel lists: position i in `nomes`, which the dialog shows, belongs to the code at position i
// in `codigos`.
struct Lista {
    QList<int> codigos;
    QStringList nomes;
};

// The query must select the code first and the name second; its ORDER BY fixes the order shown.
Lista lista(Banco& b, const QString& sql, const QVariantList& v)
{
    Lista l;
    ConsultaLinhas(b, sql, v, [&](const LinhaConsulta& q) {
        l.codigos << int(q.inteiro(0));
        l.nomes << q.texto(1).trimmed();
    });
    return l;
}

CampoValores escolha(const char* nome, const char* rotulo, const QStringList& itens)
{
    CampoValores c;
    c.nome = QString::fromLatin1(nome);
    // Labels carry accents and are decoded as UTF-8, while the field names are plain ASCII.
    c.rotulo = QString::fromUtf8(rotulo);
    c.lista = true;
    c.itens = itens;
    return c;
}

CampoValores caixa(const char* nome, const char* rotulo, bool leitura = false)
{
    CampoValores c;
    c.nome = QString::fromLatin1(nome);
    c.rotulo = QString::fromUtf8(rotulo);
    c.somenteLeitura = leitura;
    return c;
}

} // namespace

std::optional<BaixaEntradaCupom> MostraBaixaEntrada(Banco& b, const LinhaDuplicataCupom& linha, int fatModNf)
{
    const int filial = contexto().FilialAtual;
    const Lista caixas = lista(b, QStringLiteral("SELECT Cod_Vende, NOME_VENDE FROM Vendedor WHERE Filial = ? ORDER BY Cod_Vende"), {filial});
    const Lista historicos = lista(b, QStringLiteral("SELECT Cod_Histo, DESC_HISTO FROM Histcc WHERE Tipo_Histo = ? ORDER BY Cod_Histo"),
                                   {QStringLiteral("1")});
    const Lista formas = lista(b, QStringLiteral("SELECT Codigo, Descricao FROM FormaPgt ORDER BY Codigo"), {});
    const bool dividida = fatModNf == 51;
    const Moeda total = linha.parcela.valor;
    std::vector<CampoValores> campos{escolha("cbCaixa", "Cód.Caixa", caixas.nomes), escolha("cbHistorico", "Histórico", historicos.nomes)};
    const int pares = dividida ? 3 : 1;
    for (int k = 1; k <= pares; ++k) {
        // The temporary byte array lives until the end of this statement, which is enough because
        // `escolha` copies it into a QString.
        campos.push_back(escolha(QStringLiteral("cbForma%1").arg(k).toLatin1().constData(), "Forma Pgto.", formas.nomes));
        if (dividida)
            campos.push_back(caixa(QStringLiteral("edValor%1").arg(k).toLatin1().constData(), "Valor"));
    }
    if (dividida)
        campos.push_back(caixa("edTotal", "Total", true));
    DialogoValores d(dividida ? QStringLiteral("TfoBaixaEntradaDurva") : QStringLiteral("TfoBaixaEntrada"),
                     QStringLiteral("Baixa de Valor Recebido"), campos);
    // No selection or an out-of-range position becomes 0, the value ConfereBaixaEntrada refuses as
    // not chosen.
    auto codigo = [](const Lista& l, int i) { return i >= 0 && i < l.codigos.size() ? l.codigos.at(i) : 0; };
    std::optional<BaixaEntradaCupom> r;
    // The split starts with the whole amount in row 1, so it already closes with the total.
    d.aoMostrar = [&](DialogoValores& x) {
        if (dividida) {
            x.define(QStringLiteral("edValor1"), Format(QStringLiteral("%0.2n"), {total}));
            x.define(QStringLiteral("edTotal"), Format(QStringLiteral("%0.2n"), {total}));
            if (!historicos.codigos.isEmpty())
                x.defineEscolha(QStringLiteral("cbHistorico"), 0);
        }
        x.focoInicial = QStringLiteral("cbCaixa");
    };
    d.aoConfirmar = [&](DialogoValores& x) -> std::optional<QString> {
        EscolhaBaixaEntrada e;
        e.codCaixa = codigo(caixas, x.escolha(QStringLiteral("cbCaixa")));
        e.codHisto = codigo(historicos, x.escolha(QStringLiteral("cbHistorico")));
        e.haFormas = !formas.codigos.isEmpty();
        // Text that yields no amount becomes Moeda::minimo() instead of zero, so it isn't mistaken
        // for an unused row.
        for (int k = 1; k <= pares; ++k)
            e.partes.push_back({codigo(formas, x.escolha(QStringLiteral("cbForma%1").arg(k))),
                                dividida ? ValorDigitadoCaixa(x.valor(QStringLiteral("edValor%1").arg(k))).value_or(Moeda::minimo())
                                         : total});
        const auto v = ConfereBaixaEntrada(e, total, dividida);
        if (const QString* m = std::get_if<QString>(&v)) {
            dialogos().mostra(*m);
            return QStringLiteral("cbCaixa");
        }
        // The password comes after the checks, so it isn't asked for a choice that would be
        // refused anyway.
        if (dividida && !AutorizaSenhaFuncao(38))
            return QStringLiteral("cbCaixa");
        r = std::get<BaixaEntradaCupom>(v);
        return std::nullopt;
    };
    if (!d.mostra())
        return std::nullopt;
    return r;
}

} // namespace krav
