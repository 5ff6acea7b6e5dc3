// The split screens as the invoice save opens them: shown before its
// transaction, driven through the scripted dialogs, their plan written in
// the save's transaction or not at all; the settlement split's grid.
#include "invoicing/fatura_fixture.h"

#include "data/banco.h"
#include "invoicing/gravacao_nota.h"
#include "invoicing/movfatura_logica.h"
#include "products/tabelas_estoque.h"
#include "receivables/TFoDesdobDupli.h"
#include "receivables/TfoDesdobDupli_Baixa.h"
#include "receivables/tabelas_receber.h"
#include "receivables/telas_desdobramento.h"
#include "services/log_sistema.h"
#include "support/dialogos_roteiro.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;
using krav::teste::gravaLinha;

namespace {

const QDate kDia(2026, 3, 10);
const Casa kConfirma = Casa::texto(QString::fromUtf16(ConfirmaEmissao));
Moeda m(double v) { return Moeda::deDouble(v); }

class Desdobramento : public teste::EmpresaFatura {
protected:
    void SetUp() override
    {
        EmpresaFatura::SetUp();
        registraTabelasGravacaoNota();
        registraTabelasEstoque();
        servicos_ = servicosGravacaoNota();
        tela_ = telaDesdobramento();
        registraTelasDesdobramento();
        registraTabelasReceber();
        banco().executa("UPDATE FATURCFG SET CreCob = 'S' WHERE Filial = 1");
        banco().executa("UPDATE Filial SET TIPO_DUPL = 'ABC', Cod_Histo = 3, TDoc_Cod = 2, Reduzido = 4 WHERE Filial = 1");
        gravaLinha("HISTEST", {{"Est_Hist", 51}, {"DESCR_HIST", "VENDA"}, {"Param_Hist", 51}});
        gravaLinha("Natuoper", {{"Cod_NatOpe", 5102}, {"COMPLNATOP", ""}, {"ICMS", "T"}, {"GERA_DUPL", "S"}});
        gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 10}, {"NOME1", "PRODUTO"}, {"CONVERSAO", 1.0}, {"LISTA1", 10.0}});
        gravaLinha("Vencto", {{"Filial", 1}, {"Vct_Codigo", 7}, {"VCT_VENC1", 30}, {"VCT_PERC1", 50.0}, {"VCT_VENC2", 60},
                              {"VCT_PERC2", 50.0}});
        gravaLinha("Banco", {{"Filial", 1}, {"Cod_Banco", 9}, {"ABREV", "BCO"}});
        gravaLinha("FormaPgt", {{"Codigo", 1}, {"Descricao", "DINHEIRO"}, {"TipoTef", 1}});
        gravaLinha("FormaPgt", {{"Codigo", 4}, {"Descricao", "DUPLICATA"}, {"TipoTef", 4}});
        banco().garanteTabela("Sldpr");
    }
    void TearDown() override
    {
        logica_.reset();
        servicosGravacaoNota() = servicos_;
        telaDesdobramento() = tela_;
        EmpresaFatura::TearDown();
    }

    /// A one-item document of 10.00 with its header open in edit, as
    /// "Incluir" leaves it.
    MovFaturaLogica& documento(int numero)
    {
        const QVariantMap chave{{"Filial", 1}, {"Num_Nota", numero}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", kDia}};
        QVariantMap c = chave;
        for (auto [k, v] : std::initializer_list<std::pair<const char*, QVariant>>{
                 {"Nat_Oper", 5102}, {"Est_Hist", 51}, {"DT_EMISSAO", kDia}, {"PERC_ICMS", 18.0}, {"SERIE", "1"}})
            c[k] = v;
        gravaLinha("Notas", c);
        gravaLinha("NOTAS3", chave);
        QVariantMap i = chave;
        for (auto [k, v] : std::initializer_list<std::pair<const char*, QVariant>>{
                 {"Num_Item", 1}, {"Parametro", 51}, {"Cod_Reduz", 10}, {"Cod_Deposi", 1}, {"ANO_MES", "202603"},
                 {"QUANTIDADE", 1.0}, {"PRECO_UNIT", 10.0}, {"BT_ICMS", 10.0}, {"VLR_ICMS", 1.8}, {"Nat_Oper", 5102}})
            i[k] = v;
        gravaLinha("Notai", i);
        Table& notas = DMMovPed().TNotas;
        if (!notas.Active())
            notas.Open();
        EXPECT_TRUE(notas.Locate("Filial;Num_Nota;Tipo_Nota;Cod_Clifor", {1, numero, 1, 5}));
        notas.Edit();
        logica_ = std::make_unique<MovFaturaLogica>(tela, DMMovPed());
        logica_->ModoEdicaoNota = "I";
        logica_->hoje = [] { return kDia; };
        return *logica_;
    }
    void duplicata(int nota, const char* numero, double valor)
    {
        gravaLinha("Duplicat", {{"Filial", 1}, {"SISTEMA", "0"}, {"Cod_Clifor", 5}, {"DUPLICATA", numero}, {"DATA_ENT", kDia},
                                {"VALOR", valor}, {"Saldo", valor}, {"DATA_VEN", QDate(2026, 4, 1)}, {"Nota", nota}});
    }
    /// "number value balance days" of the document's receivables.
    QStringList duplicatas(int nota)
    {
        QStringList r;
        QSqlQuery q = banco().executa("SELECT DUPLICATA, VALOR, Saldo, DATA_VEN, TIPO_VCTO FROM Duplicat WHERE Nota = ? "
                                      "ORDER BY DUPLICATA",
                                      {nota});
        while (q.next())
            r << QStringLiteral("%1 %2 %3 %4 %5")
                     .arg(q.value(0).toString())
                     .arg(q.value(1).toDouble())
                     .arg(q.value(2).toDouble())
                     .arg(kDia.daysTo(Banco::doMotor(q.value(3), TipoCampo::Date).toDate()))
                     .arg(q.value(4).toString());
        return r;
    }
    QStringList baixas()
    {
        QStringList r;
        QSqlQuery q = banco().executa("SELECT DUPLICATA, VALOR, Num_Seq, FormaPagto FROM Baixadpl ORDER BY DUPLICATA");
        while (q.next())
            r << QStringLiteral("%1 %2 %3 %4").arg(q.value(0).toString()).arg(q.value(1).toDouble()).arg(q.value(2).toInt()).arg(q.value(3).toInt());
        return r;
    }
    QStringList auditoria()
    {
        const QString tabela = TabelaLogSistema(QDate::currentDate());
        QStringList r;
        if (!banco().existeTabela(tabela))
            return r;
        QSqlQuery q = banco().executa(QStringLiteral("SELECT Log FROM %1 WHERE Janela = 'FoDesdobDupli' ORDER BY 1").arg(tabela));
        while (q.next())
            r << q.value(0).toString();
        return r;
    }
    QVariant nota(int numero, const char* campo)
    {
        return banco().escalar(QStringLiteral("SELECT %1 FROM Notas WHERE Num_Nota = ?").arg(QLatin1String(campo)), {numero});
    }

    TelaMovFaturaSemJanela tela;
    std::unique_ptr<MovFaturaLogica> logica_;

private:
    ServicosGravacaoNota servicos_;
    std::function<PlanoDesdobramento(const EntradaDesdobramento&)> tela_;
};

} // namespace

TEST_P(Desdobramento, GravarOuCancelarNaTelaDoPrazo)
{
    struct Caso {
        const char* nome;
        bool grava;
        QStringList esperado;
        const char* auditoria;
    };
    const Caso casos[] = {
        {"gravar", true, {"0000400-A 5 5 30 ", "0000400-B 5 5 60 "},
         "Gravação de duplicatas NF: 400|Clifor: 5|Data: 10/03/2026|Valor Total Dpl: 10,00|Descr. Vencimento: 30/60"},
        {"cancelar", false, {},
         "Gravação de duplicatas - USUARIO CANCELOU GRAVAÇÃO - NF : 401|Clifor: 5|Data: 10/03/2026|Valor Total Dpl: 10,00"},
    };
    int numero = 400;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The old receivable goes either way.
        duplicata(numero, "VELHA", 10);
        MovFaturaLogica& l = documento(numero);
        bool emTransacao = true;
        DialogosRoteiro r;
        r.dialogo("TFoDesdobDupli", [&](QDialog& d) {
            auto& t = static_cast<TFoDesdobDupli&>(d);
            emTransacao = banco().emTransacao();
            // The term without a description is listed by its days.
            const int i = t.DBLCBoxVenc->findData(7);
            EXPECT_EQ(t.DBLCBoxVenc->itemText(i), QStringLiteral("30/60"));
            t.DBLCBoxVenc->setCurrentIndex(i);
            emit t.DBLCBoxVenc->activated(i);
            t.DBLookupComboBox3->setCurrentIndex(t.DBLookupComboBox3->findData(9));
            (c.grava ? t.BotaoGravar : t.BotaoCancelar)->click();
            return d.result();
        });
        r.mensagem(kConfirma, Botao::Cancelar);
        l.CabecalhoBotaoGravarClick();
        EXPECT_EQ(r.pendentes(), 0);
        EXPECT_FALSE(emTransacao);
        EXPECT_EQ(duplicatas(numero), c.esperado);
        EXPECT_TRUE(auditoria().contains(QString::fromUtf8(c.auditoria))) << auditoria().join('\n').toStdString();
        if (c.grava) {
            EXPECT_EQ(nota(numero, "Prazo").toString(), QStringLiteral("30/60"));
            EXPECT_EQ(nota(numero, "Vct_codigo").toInt(), 7);
            EXPECT_EQ(nota(numero, "Cod_Banco").toInt(), 9);
            EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM duplica2 WHERE Duplicata LIKE '0000400-%'").toInt(), 2);
            EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM Duplicat WHERE Nota = ? AND Cod_Banco = 9", {numero}).toInt(), 2);
        }
        ++numero;
    }
    // Nothing was written to the payment terms.
    EXPECT_EQ(banco().escalar("SELECT COALESCE(Descricao, '') FROM Vencto WHERE Vct_Codigo = 7").toString(), QString());
}

TEST_P(Desdobramento, FalhaNaTransacaoNaoDeixaDuplicatas)
{
    MovFaturaLogica& l = documento(410);
    servicosGravacaoNota().marco = [](const char* ponto) {
        if (QLatin1String(ponto) == QLatin1String("cabecalho"))
            throw std::runtime_error("disco cheio");
    };
    DialogosRoteiro r;
    r.dialogo("TFoDesdobDupli", [](QDialog& d) {
        auto& t = static_cast<TFoDesdobDupli&>(d);
        const int i = t.DBLCBoxVenc->findData(7);
        t.DBLCBoxVenc->setCurrentIndex(i);
        emit t.DBLCBoxVenc->activated(i);
        t.BotaoGravar->click();
        return d.result();
    });
    r.mensagem(Casa::contem("A nota fiscal não foi gravada"), Botao::Ok);
    l.CabecalhoBotaoGravarClick();
    EXPECT_EQ(r.pendentes(), 0);
    EXPECT_EQ(duplicatas(410), QStringList());
    EXPECT_EQ(auditoria(), QStringList());
    EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM duplica2").toInt(), 0);
}

TEST_P(Desdobramento, ContinuarComBaixaSubstituiAsDuplicatasNaTransacao)
{
    GravaParametro(banco(), "1", "NovoDesdobramentoDuplicataFaturamento", 1, true, 0, QString());
    duplicata(420, "420-1", 4);
    duplicata(420, "420-2", 4);
    gravaLinha("Baixadpl", {{"Filial", 1}, {"SISTEMA", "0"}, {"Cod_Clifor", 5}, {"DUPLICATA", "420-1"}, {"DATA_ENT", kDia},
                            {"VALOR", 4.0}, {"Cod_Histo", 1}, {"FormaPagto", 4}});
    MovFaturaLogica& l = documento(420);
    bool emTransacao = true;
    DialogosRoteiro r;
    r.dialogo("TfoDesdobDupli_Baixa", [&](QDialog& d) {
        auto& t = static_cast<TfoDesdobDupli_Baixa&>(d);
        emTransacao = banco().emTransacao();
        // Rescaled to 10.00: "Cancelar" is off, the latest due date first.
        EXPECT_FALSE(t.btnCancelar->isEnabled());
        EXPECT_EQ(t.grdDuplicatas->item(0, TfoDesdobDupli_Baixa::ColDocumento)->text(), QStringLiteral("420-2"));
        EXPECT_EQ(t.lTotalLancado->text(), QStringLiteral("Total Lançado : 10,00"));
        t.digita(0, TfoDesdobDupli_Baixa::ColFormaPag, "1");
        EXPECT_EQ(t.grdDuplicatas->item(0, TfoDesdobDupli_Baixa::ColDescFormaPag)->text(), QStringLiteral("DINHEIRO"));
        t.btnContinuar->click();
        return d.result();
    });
    r.mensagem(kConfirma, Botao::Cancelar);
    l.CabecalhoBotaoGravarClick();
    EXPECT_EQ(r.pendentes(), 0);
    EXPECT_FALSE(emTransacao);
    // The cash instalment is settled at once; the old settlement is gone
    // with the old receivables.
    EXPECT_EQ(duplicatas(420), QStringList({"420-1 5 5 22 ", "420-2 5 0 22 "}));
    EXPECT_EQ(baixas(), QStringList({"420-2 5 1 1"}));
}

TEST_P(Desdobramento, SimulacaoDaTelaComBaixa)
{
    struct Caso {
        const char* nome;
        double valor;
        std::vector<const char*> dias;
        int forma;
        QStringList grade;
        bool continua;
        QStringList perguntas;
    };
    const Caso casos[] = {
        {"100 em tres: a primeira leva o centavo", 100, {"0", "30", "60"}, 4, {"4711-1 33.34 0", "4711-2 33.33 30", "4711-3 33.33 60"},
         true, {}},
        {"200 em tres passa do valor e nao continua", 200, {"0", "30", "60"}, 4, {"4711-1 66.67 0", "4711-2 66.67 30", "4711-3 66.67 60"},
         false, {"Valor Lançado diferente do valor da nota fiscal!!!"}},
        {"um a vista em dinheiro", 50, {"0"}, 1, {"4711-1 50.00 0"}, true, {}},
        {"prazo que nao e numero nao muda a grade", 50, {"0", "3x"}, 4, {}, false,
         {"Prazo 2 inválido: '3x' não é um número de dias.", "Valor Lançado diferente do valor da nota fiscal!!!"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EntradaDesdobramento e;
        e.documento = {1, "0", 5, 4711, kDia};
        e.cabecalho = {{"Num_Nota", 4711}, {"Cod_Clifor", 5}};
        e.valor = m(c.valor);
        DesdobBaixaLogica b(banco());
        b.hoje = kDia;
        b.mostra(e);
        for (size_t k = 0; k < c.dias.size(); ++k)
            b.dias[k] = QString::fromLatin1(c.dias[k]);
        DialogosRoteiro r;
        for (const QString& p : c.perguntas)
            r.mensagem(Casa::texto(p), Botao::Ok);
        b.simulaPorDia();
        QStringList grade;
        for (LinhaBaixaDuplicata& x : b.linhas) {
            x.formaPag = c.forma;
            grade << QStringLiteral("%1 %2 %3").arg(x.duplicata).arg(x.valor.paraDouble(), 0, 'f', 2).arg(kDia.daysTo(x.dataVen));
        }
        EXPECT_EQ(grade, c.grade);
        EXPECT_EQ(b.continua(), c.continua);
        EXPECT_EQ(r.pendentes(), 0);
        if (c.forma == 1) {
            ASSERT_EQ(b.plano.duplicatas.size(), 1u);
            EXPECT_EQ(b.plano.duplicatas[0].value("TIPO_VCTO").toString(), QStringLiteral("A"));
            EXPECT_DOUBLE_EQ(b.plano.duplicatas[0].value("Saldo").toDouble(), 0);
            ASSERT_EQ(b.plano.baixas.size(), 1u);
            EXPECT_DOUBLE_EQ(b.plano.baixas[0].value("VALOR").toDouble(), 50);
        } else if (c.continua) {
            EXPECT_TRUE(b.plano.baixas.empty());
            EXPECT_FALSE(b.plano.duplicatas[0].contains("TIPO_VCTO"));
        }
    }
}

TEST_P(Desdobramento, EnterLevaAProximaColunaEAoProximoCampo)
{
    EntradaDesdobramento e;
    e.documento = {1, "0", 5, 4711, kDia};
    e.cabecalho = {{"Num_Nota", 4711}, {"Cod_Clifor", 5}};
    e.valor = m(10);
    TelaBaixaDuplicatas t;
    for (const char* numero : {"4711-1", "4711-2"}) {
        LinhaBaixaDuplicata l;
        l.dataVen = kDia;
        l.valor = m(5);
        l.duplicata = QString::fromLatin1(numero);
        t.linhas.push_back(l);
    }
    e.baixa = t;
    TfoDesdobDupli_Baixa w(banco(), e);
    w.grdDuplicatas->setCurrentCell(0, TfoDesdobDupli_Baixa::ColValor);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w.grdDuplicatas, &enter);
    EXPECT_EQ(w.grdDuplicatas->currentColumn(), TfoDesdobDupli_Baixa::ColVencimento);
    // From the last editable column to the next row's value.
    w.grdDuplicatas->setCurrentCell(0, TfoDesdobDupli_Baixa::ColHistBaixa);
    QApplication::sendEvent(w.grdDuplicatas, &enter);
    EXPECT_EQ(w.grdDuplicatas->currentRow(), 1);
    EXPECT_EQ(w.grdDuplicatas->currentColumn(), TfoDesdobDupli_Baixa::ColValor);
    // A typed value that is not money is refused and the row keeps its own.
    DialogosRoteiro r;
    r.mensagem(Casa::texto("Valor inválido em \"Valor\": abc"), Botao::Ok);
    w.digita(1, TfoDesdobDupli_Baixa::ColValor, "abc");
    EXPECT_EQ(w.logica.linhas[1].valor, m(5));
    EXPECT_EQ(w.grdDuplicatas->item(1, TfoDesdobDupli_Baixa::ColValor)->text(), QStringLiteral("5,00"));
}

TEST_P(Desdobramento, EnterNaTelaDoPrazoVaiAoProximoCampoEApertaOBotao)
{
    EntradaDesdobramento e;
    e.documento = {1, "0", 5, 4711, kDia};
    e.cabecalho = {{"Num_Nota", 4711}, {"Cod_Clifor", 5}, {"DT_ENTRADA", kDia}};
    e.modoEdicao = "I";
    e.valor = m(10);
    TFoDesdobDupli w(banco(), e);
    w.show();
    w.activateWindow();
    w.DBEdit1->setFocus();
    QApplication::processEvents();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w.DBEdit1, &enter);
    EXPECT_EQ(QApplication::focusWidget(), w.JvDBDateEdit1);
    // Enter on "Gravar" saves: the term's two instalments are planned.
    w.DBLCBoxVenc->setCurrentIndex(w.DBLCBoxVenc->findData(7));
    emit w.DBLCBoxVenc->activated(w.DBLCBoxVenc->currentIndex());
    QApplication::sendEvent(w.BotaoGravar, &enter);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(w.logica.plano.duplicatas.size(), 2u);
}

KRAV_NOS_DOIS_MOTORES(Desdobramento);
