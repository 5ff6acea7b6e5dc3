#pragma once
// A company with the stock histories in use and helpers that write
// documents with one item each, balance rows and products, for the tests
// of balances, average cost and processing links.

#include "core/contexto.h"
#include "data/dataset.h"
#include "data/sessao.h"
#include "products/saldo_estoque.h"
#include "products/tabelas_estoque.h"
#include "support/ambiente_teste.h"
#include "support/linhas_teste.h"

#include <QDate>
#include <QStringList>
#include <QVariantMap>

namespace krav::teste {

/// One item of a document of its own.
struct Mov {
    double qtd = 0;
    int hist = 1; ///< the document's history code (codes equal their parameter, except 7: parameter 51)
    QString nao;  ///< NaoAtualizaSaldos; empty: no complement row
    double qtd2 = 0;
    QString tam;
    int dep = 1;
    QDate dia = QDate(2024, 3, 15);
    QString anoMes; ///< empty: the day's month
    bool semCabecalho = false;
    int parametroItem = -1; ///< the item's copy; -1: the history's parameter
    double custoInf = 0;
    QString complNatOp;
};

/// A company open on branch 1, the context reset before and after.
class TesteFilial : public TesteMotores {
protected:
    void SetUp() override
    {
        TesteMotores::SetUp();
        banco();
        reiniciaContexto();
        contexto().FilialAtual = 1;
    }
    void TearDown() override
    {
        reiniciaContexto();
        TesteMotores::TearDown();
    }
};

class TesteEstoque : public TesteFilial {
protected:
    void SetUp() override
    {
        TesteFilial::SetUp();
        registraTabelasEstoque();
        anterior_ = defineAndamentoSaldo([this]() -> std::unique_ptr<AndamentoSaldo> {
            struct Gravador : AndamentoSaldo {
                QStringList* destino;
                void mostra(const QString& l) override { destino->append(l); }
            };
            ++janelas;
            auto g = std::make_unique<Gravador>();
            g->destino = &legendas;
            return g;
        });
        for (int p : {1, 2, 19, 49, 50, 51, 69})
            grava("HISTEST", {{"Est_Hist", p}, {"DESCR_HIST", QStringLiteral("H%1").arg(p)}, {"Param_Hist", p}});
        grava("HISTEST", {{"Est_Hist", 7}, {"DESCR_HIST", "VENDA"}, {"Param_Hist", 51}});
    }
    void TearDown() override
    {
        defineAndamentoSaldo(anterior_);
        TesteFilial::TearDown();
    }

    static void grava(const QString& tabela, const QVariantMap& campos) { teste::gravaLinha(tabela, campos); }

    static int parametroDe(int hist) { return hist == 7 ? 51 : hist; }

    /// Writes a document with the item; returns its number.
    int mov(int produto, const Mov& m)
    {
        const int num = ++ultimaNota_;
        const QVariantMap doc{{"Filial", 1}, {"Num_Nota", num}, {"Tipo_Nota", 1}, {"Cod_Clifor", 7}, {"DT_ENTRADA", m.dia}};
        if (!m.semCabecalho) {
            QVariantMap cab = doc;
            cab.insert("Est_Hist", m.hist);
            if (!m.complNatOp.isEmpty())
                cab.insert("COMPLNATOP", m.complNatOp);
            grava("Notas", cab);
        }
        QVariantMap it = doc;
        it.insert("Num_Item", 1);
        it.insert("Parametro", m.parametroItem >= 0 ? m.parametroItem : parametroDe(m.hist));
        it.insert("Cod_Reduz", produto);
        it.insert("Cod_Deposi", m.dep);
        it.insert("ANO_MES", m.anoMes.isEmpty() ? m.dia.toString("yyyyMM") : m.anoMes);
        it.insert("TAMANHO", m.tam);
        it.insert("QUANTIDADE", m.qtd);
        it.insert("Quantidade2", m.qtd2);
        if (m.custoInf != 0)
            it.insert("CUSTO_INF", m.custoInf);
        grava("Notai", it);
        if (!m.nao.isEmpty()) {
            QVariantMap c = doc;
            c.insert("Num_Item", 1);
            c.insert("NaoAtualizaSaldos", m.nao);
            grava("NOTAI3", c);
        }
        return num;
    }

    static void saldo(const QString& anoMes, int produto, double fisico, double fisico2 = 0, double medio = 0,
                      const QString& tam = QString(), int dep = 1)
    {
        grava("Sldpr", {{"Filial", 1}, {"Ano_Mes", anoMes}, {"Cod_Reduz", produto}, {"Tamanho", tam}, {"Cod_Deposi", dep},
                        {"Fisico", fisico}, {"Fisico2", fisico2}, {"Medio", medio}});
    }

    void atualiza(const QString& anoMes, int produto, const QString& tam = QString(), int dep = 1, bool qtdFis = false)
    {
        AtualizaSaldoEstoque(anoMes, produto, tam, dep, sldpr, notai, estproma, qtdFis);
    }

    /// A field of a balance row; invalid when the row does not exist.
    static QVariant campoSaldo(const QString& anoMes, int produto, const QString& campo, const QString& tam = QString(),
                               int dep = 1)
    {
        Table t("Sldpr");
        t.Open();
        if (!t.FindKey({1, anoMes, produto, tam, dep}))
            return QVariant();
        return t[campo].IsNull() ? QVariant(0.0) : QVariant(t[campo].AsFloat());
    }

    /// Another station's save rebuilding one balance row through `b`, as a
    /// document's save does in its chain: false when it could not have the
    /// row (on PostgreSQL it waits at most `esperaMs` for the row's lock).
    static bool refazSaldoNoutraEstacao(Banco& b, const ChaveSaldo& k, int esperaMs = 3000)
    {
        try {
            Transacao t(b);
            if (!b.sqlite())
                b.executa(QStringLiteral("SET LOCAL lock_timeout = %1").arg(esperaMs));
            AtualizaSaldosEstoque(t, {k});
            t.confirma();
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

    Table sldpr{"Sldpr"};
    Table notai{"Notai"};
    Table estproma{"Estproma"};
    QStringList legendas;
    int janelas = 0;

private:
    FabricaAndamentoSaldo anterior_;
    int ultimaNota_ = 0;
};

/// A product row with the fields the registry's save requires; `mais`
/// adds or overrides fields.
inline void gravaProdutoCompleto(int codigo, const char* nome, const QVariantMap& mais = {}, int filial = 1)
{
    QVariantMap v{{"Filial", filial}, {"Cod_Reduz", codigo}, {"NOME1", nome}, {"SITUACAO", "1"}, {"UNID_PAD", "UN"},
                  {"CONVERSAO", 1.0}, {"SIT_TRIBUT", "0"}, {"TipoItemSped", "00"}};
    for (auto it = mais.cbegin(); it != mais.cend(); ++it)
        v[it.key()] = it.value();
    gravaLinha("Estproma", v);
}

} // namespace krav::teste
