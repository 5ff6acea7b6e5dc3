#include "pos/troca_mercadoria.h"

#include "core/arredondamento.h"
#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "invoicing/gravacao/dialogos_nota.h"
#include "pos/dialogos_pagamento.h"

namespace krav {

TrocaMercadoria::TrocaMercadoria(Banco& b, int filial, int numero, int cliente, const QDate& entrada)
    : b_(b), filial_(filial), numero_(numero), cliente_(cliente), entrada_(entrada)
{
}

void TrocaMercadoria::abre()
{
    for (const char* t : {"Notas", "Notai", "Estproma"})
        b_.garanteTabela(QString::fromLatin1(t));
    itens.clear();
    TotalTroca = Moeda();
    ConsultaLinhas(b_,
                   QStringLiteral("SELECT Cod_Reduz, DESCR_PROD, QUANTIDADE, PRECO_UNIT, VLR_DESCIT, TAMANHO, Cod_Deposi, BT_ICMS "
                                  "FROM Notai WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = 2 AND Cod_Clifor = ? AND "
                                  "DT_ENTRADA = ? ORDER BY Num_Item"),
                   {filial_, numero_, cliente_, b_.paraMotor(entrada_, TipoCampo::Date)}, [&](const LinhaConsulta& q) {
                       ItemTroca i{int(q.inteiro(0)), q.texto(1), q.real(2), q.moeda(3), q.moeda(4), q.texto(5), int(q.inteiro(6)),
                                   q.moeda(7)};
                       TotalTroca += i.total;
                       itens.push_back(i);
                   });
}

bool TrocaMercadoria::escolheProduto(int codReduz, ItemTroca& item)
{
    bool achou = false;
    ConsultaLinhas(b_, QStringLiteral("SELECT NOME1, LISTA1 FROM Estproma WHERE Filial = ? AND Cod_Reduz = ?"), {filial_, codReduz},
                   [&](const LinhaConsulta& q) {
                       item.codReduz = codReduz;
                       item.descricao = q.texto(0).trimmed();
                       item.preco = q.moeda(1);
                       achou = true;
                   });
    return achou;
}

std::optional<QString> TrocaMercadoria::inclui(ItemTroca item, int fatModNf)
{
    if (item.codReduz == 0)
        return QStringLiteral("Você deve selecionar algum produto.");
    if (item.quantidade == 0)
        return QStringLiteral("Você deve informar quantidade.");
    if (fatModNf == 51 && item.cor == 0)
        return QStringLiteral("Você deve informar a cor.");
    if (fatModNf == 51 && item.tamanho.trimmed().isEmpty())
        return QStringLiteral("Você deve informar o tamanho.");
    const Moeda fator = (Moeda::deInteiro(100) - item.desconto) / 100;
    item.total = ArredondaAbnt(2, item.preco * Moeda::deDouble(item.quantidade) * fator);
    TotalTroca += item.total;
    itens.push_back(item);
    return std::nullopt;
}

void TrocaMercadoria::exclui(size_t indice)
{
    if (indice >= itens.size())
        return;
    TotalTroca -= itens[indice].total;
    itens.erase(itens.begin() + qsizetype(indice));
}

std::optional<Moeda> TrocaMercadoria::encerra(Moeda totalNota)
{
    if (ArredondaAbnt(2, totalNota) < ArredondaAbnt(2, TotalTroca)) {
        dialogos().mostra(QStringLiteral("A mercadoria devolvida está com valor a maior!"));
        return std::nullopt;
    }
    if (itens.empty())
        return Moeda();
    const QVariant data = b_.paraMotor(entrada_, TipoCampo::Date);
    const QVariantList chave{filial_, numero_, cliente_, data};
    const QString onde = QStringLiteral(" WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = 2 AND Cod_Clifor = ? AND DT_ENTRADA = ?");
    const double total = TotalTroca.paraDouble();
    // The return document whole, or nothing of it.
    Transacao tr(b_);
    const bool existe = b_.escalar(QStringLiteral("SELECT COUNT(*) FROM Notas") + onde, chave).toInt() > 0;
    if (existe) {
        b_.executa(QStringLiteral("UPDATE Notas SET VLR_NOTA = ?, BT_ICMS = ?, BO_IPI = ?") + onde, QVariantList{total, total, total} + chave);
    } else {
        const int vendedor = b_.escalar(QStringLiteral("SELECT Cod_Vend1 FROM Notas WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = 1 AND "
                                                       "Cod_Clifor = ? AND DT_ENTRADA = ?"),
                                        chave)
                                 .toInt();
        b_.executa(QStringLiteral("INSERT INTO Notas (Filial, Num_Nota, Tipo_Nota, Cod_Clifor, DT_ENTRADA, DT_LANCAM, DT_EMISSAO, "
                                  "Nat_Oper, Est_Hist, Serie, SISTEMA, Cod_Vend1, VLR_NOTA, BT_ICMS, BO_IPI) "
                                  "VALUES (?, ?, 2, ?, ?, ?, ?, ?, 3, '', 'F', ?, ?, ?, ?)"),
                   {filial_, numero_, cliente_, data, data, data, entrada_.year() <= 2002 ? 112 : 1102, vendedor, total, total, total});
    }
    b_.executa(QStringLiteral("DELETE FROM Notai") + onde, chave);
    int n = 0;
    for (const ItemTroca& i : itens)
        b_.executa(QStringLiteral("INSERT INTO Notai (Filial, Num_Nota, Tipo_Nota, Cod_Clifor, DT_ENTRADA, Num_Item, DT_LANCAM, DESCIT_PV, "
                                  "Parametro, ANO_MES, QUANTIDADE, Cod_Reduz, DESCR_PROD, PRECO_UNIT, VLR_DESCIT, BT_ICMS, "
                                  "BO_IPI, TAMANHO, Cod_Deposi) VALUES (?, ?, 2, ?, ?, ?, ?, 'P', 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {filial_, numero_, cliente_, data, ++n, data, entrada_.toString(QStringLiteral("yyyyMM")), i.quantidade, i.codReduz,
                    i.descricao, i.preco.paraDouble(), i.desconto.paraDouble(), i.total.paraDouble(), i.total.paraDouble(),
                    i.tamanho, i.cor});
    tr.confirma();
    return TotalTroca;
}

std::optional<Moeda> MostraTrocaMercadoria(Banco& b, int filial, int numero, int cliente, const QDate& entrada, Moeda totalNota)
{
    TrocaMercadoria t(b, filial, numero, cliente, entrada);
    t.abre();
    using campos::botao;
    using campos::campo;
    using campos::somenteLeitura;
    DialogoValores d(QStringLiteral("TfoTrocaMercadoria"), QStringLiteral("Troca de Mercadorias"),
                     {campo("edProduto", "Produto"), campo("edQuantidade", "Quantidade"), campo("edPreco", "Preço Unitário"),
                      campo("edDesconto", "Desconto"), campo("edTamanho", "Tamanho"), campo("edCor", "Cor"),
                      botao("btIncluir", "Gravar"), botao("btExcluir", "Excluir"),
                      somenteLeitura(campo("Itens", "Itens")), somenteLeitura(campo("edTotal", "Total da Troca"))},
                     QStringLiteral("Encerrar"));
    const int fat = contexto().FatModNf;
    auto mostra = [&](DialogoValores& x) {
        QStringList l;
        for (const ItemTroca& i : t.itens)
            l << QStringLiteral("%1 %2 x %3 = %4").arg(i.codReduz).arg(i.descricao).arg(i.quantidade).arg(Format(QStringLiteral("%0.2n"), {i.total}));
        x.define(QStringLiteral("Itens"), l.join(QStringLiteral(" | ")));
        x.define(QStringLiteral("edTotal"), Format(QStringLiteral("%0.2n"), {t.TotalTroca}));
        for (const char* n : {"edProduto", "edQuantidade", "edPreco", "edDesconto", "edTamanho", "edCor"})
            x.define(QString::fromLatin1(n), QString());
        x.focoInicial = QStringLiteral("edProduto");
    };
    d.aoMostrar = mostra;
    d.aoSair = [&](DialogoValores& x, const QString& nome) {
        if (nome == QLatin1String("edProduto")) {
            ItemTroca i;
            if (t.escolheProduto(x.valor(nome).trimmed().toInt(), i))
                x.define(QStringLiteral("edPreco"), Format(QStringLiteral("%0.2n"), {i.preco}));
        }
        return true;
    };
    d.aoMudar = [&](DialogoValores& x, const QString& nome) {
        if (nome == QLatin1String("btIncluir")) {
            ItemTroca i;
            t.escolheProduto(x.valor(QStringLiteral("edProduto")).trimmed().toInt(), i);
            i.quantidade = ValorDigitadoCaixa(x.valor(QStringLiteral("edQuantidade"))).value_or(Moeda()).paraDouble();
            if (const auto p = ValorDigitadoCaixa(x.valor(QStringLiteral("edPreco"))); p && *p != Moeda())
                i.preco = *p;
            i.desconto = ValorDigitadoCaixa(x.valor(QStringLiteral("edDesconto"))).value_or(Moeda());
            i.tamanho = x.valor(QStringLiteral("edTamanho")).trimmed();
            i.cor = x.valor(QStringLiteral("edCor")).trimmed().toInt();
            if (const auto m = t.inclui(i, fat)) {
                dialogos().mostra(*m);
                return;
            }
        } else if (nome == QLatin1String("btExcluir")) {
            if (t.itens.empty() || dialogos().confirma(QStringLiteral("Confirma eliminação deste item ?")) != Botao::Sim)
                return;
            t.exclui(t.itens.size() - 1);
        } else {
            return;
        }
        mostra(x);
    };
    std::optional<Moeda> credito;
    d.aoConfirmar = [&](DialogoValores&) -> std::optional<QString> {
        std::optional<Moeda> r;
        try {
            r = t.encerra(totalNota);
        } catch (const std::exception& e) {
            dialogos().erro(QString::fromUtf8(e.what()));
            return QStringLiteral("edProduto");
        }
        if (!r)
            return QStringLiteral("edProduto");
        credito = *r;
        return std::nullopt;
    };
    if (!d.mostra() || !credito || *credito == Moeda())
        return std::nullopt;
    return credito;
}

} // namespace krav
