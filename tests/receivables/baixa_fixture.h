/*
 * Builds the database state that the settlement tests start from and gives them short ways to add
 * rows and read them back. SetUp runs the invoicing fixture first, then prepares the receivables
 * tables and fills in the configuration, histories, bank, payment forms and client. The row
 * writers insert exactly what they are given and never recompute anything, so a test that adds
 * settlements by hand calls AtualizaSaldoDuplicata before it relies on the stored balance.
 * Writers, key and readers share the same fixed branch, system, client and entry date, which is
 * what lets a bare receivable number identify a row.
 */
#pragma once
// A company ready for settlements: branch 1 with its receivables
// configuration, the financial histories, a bank, a cheque payment form and
// client 7; receivables of that client are added by each test.

#include "invoicing/fatura_fixture.h"

#include "core/contexto.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "receivables/saldo_duplicata.h"
#include "receivables/tabelas_receber.h"
#include "support/dialogos_roteiro.h"

#include <QStringList>

namespace krav::teste {

/// Today in every settlement test.
inline const QDate kHojeBaixa(2026, 3, 10);
// Part of the receivable's key: duplicata(), baixa() and chave() must all use this same date, or a
// settlement would not belong to its receivable.
inline const QDate kEntradaBaixa(2026, 2, 1);

class EmpresaBaixa : public EmpresaFatura {
protected:
    void SetUp() override
    {
        // The base goes first: the steps below already use its database and context.
        EmpresaFatura::SetUp();
        registraTabelasReceber();
        garanteTabelasReceber(banco());
        Contexto& c = contexto();
        c.SistemaDuplicata = QStringLiteral("0");
        c.UsuarioAtual = QStringLiteral("ANA");
        c.LojaAtual = 3;
        historico(1, "RECEBIMENTO", "1", "1");
        historico(2, "JUROS", "2", "1", "J", 900);
        historico(3, "PAGAMENTO", "1", "1");
        historico(4, "DESPESA", "1", "");
        historico(9, "DESCONTO", "1", "1");
        // HistDesc points at history 9, the discount written just above. Nro_Autent is the last
        // number used, so the first settlement that takes one gets 42.
        gravaLinha("CRECFG", {{"Filial", 1}, {"Taxa_Mes", 3.0}, {"DiasSemJuro", 10}, {"HistDesc", 9}, {"Nro_Autent", 41}});
        gravaLinha("Banco", {{"Filial", 1}, {"Cod_Banco", 9}, {"ABREV", "BCO"}, {"NOME", "BANCO NOVE"}});
        gravaLinha("FormaPgt", {{"Codigo", 1}, {"Descricao", "DINHEIRO"}, {"TipoTef", 1}});
        gravaLinha("FormaPgt", {{"Codigo", 6}, {"Descricao", "CHEQUE"}, {"TipoTef", 2}, {"LancaFluxoCheque", "S"}});
        cliente(7, {{"NOME", "JOSE DA SILVA"}, {"ENDERECO", "RUA B"}, {"COD_CEPEND", "13170000"}, {"BAIRRO", "CENTRO"},
                    {"CIDADE", "SUMARE"}, {"LIMITCRED", 1000.0}});
    }

    static void historico(int codigo, const char* descricao, const char* tipo, const char* deve, const char* contabil = "",
                          int contaJuros = 0)
    {
        gravaLinha("Histcc", {{"Cod_Histo", codigo}, {"DESC_HISTO", descricao}, {"Tipo_Histo", tipo}, {"DEVE_HISTO", deve},
                              {"TipoContabil", contabil}, {"Cta_Juros", contaJuros}});
    }
    /// A receivable of client 7 entered on kEntradaBaixa, its balance the value.
    static void duplicata(const QString& numero, double valor, const QDate& vencimento, const QVariantMap& mais = {})
    {
        QVariantMap d{{"Filial", 1},       {"SISTEMA", "0"},  {"Cod_Clifor", 7},  {"DUPLICATA", numero},
                      {"DATA_ENT", kEntradaBaixa}, {"VALOR", valor}, {"Saldo", valor}, {"DATA_VEN", vencimento},
                      {"Nota", 4711},      {"TDoc_Cod", 2}};
        // Applied after the defaults, so an entry in `mais` replaces a column or adds one.
        // Replacing VALOR leaves Saldo at `valor`, and replacing a key column puts the row out of
        // reach of chave().
        for (auto it = mais.cbegin(); it != mais.cend(); ++it)
            d[it.key()] = it.value();
        gravaLinha("Duplicat", d);
    }
    // Inserts the settlement row alone: no accounting line, no cheque and no change to the
    // receivable's balance.
    static void baixa(const QString& numero, double valor, int historico, const QDate& pagamento, int seq)
    {
        gravaLinha("Baixadpl", {{"Filial", 1}, {"SISTEMA", "0"}, {"Cod_Clifor", 7}, {"DUPLICATA", numero},
                                {"DATA_ENT", kEntradaBaixa}, {"DATA_PAG", pagamento}, {"VALOR", valor},
                                {"Cod_Histo", historico}, {"Num_Seq", seq}});
    }
    static ChaveDuplicata chave(const QString& numero) { return {1, QStringLiteral("0"), 7, numero, kEntradaBaixa}; }

    /// "balance days" of a receivable as stored.
    QString saldo(const QString& numero)
    {
        // Stays empty when no receivable has the number. The search is by number alone, so a test
        // should not reuse one under another key.
        QString r;
        ConsultaLinhas(banco(), QStringLiteral("SELECT Saldo, Dias FROM Duplicat WHERE DUPLICATA = ?"), {numero},
                       [&](const LinhaConsulta& l) { r = QStringLiteral("%1 %2").arg(l.real(0)).arg(l.real(1)); });
        return r;
    }
    /// Rows of a statement, its `colunas` columns joined by " " (numbers
    /// as the shortest text, null as "-").
    QStringList linhas(const QString& sql, int colunas, const QVariantList& valores = {})
    {
        QStringList r;
        ConsultaLinhas(banco(), sql, valores, [&](const LinhaConsulta& l) {
            QStringList c;
            for (int i = 0; i < colunas; ++i) {
                const QVariant v = l.valor(i);
                // Null is tested before the type, so an empty column reads "-" and cannot be taken
                // for 0 or for an empty text.
                if (l.nulo(i))
                    c << QStringLiteral("-");
                else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
                    c << QString::number(v.toDouble());
                else if (v.typeId() == QMetaType::QDate)
                    c << v.toDate().toString(Qt::ISODate);
                else
                    c << v.toString();
            }
            r << c.join(QLatin1Char(' '));
        });
        return r;
    }
    int conta(const char* tabela)
    {
        // A table name cannot be bound as a parameter, so it is spliced into the statement; pass
        // plain literals.
        return banco().escalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(tabela))).toInt();
    }
};

} // namespace krav::teste
