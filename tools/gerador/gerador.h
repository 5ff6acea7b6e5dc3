/*
 * Draws a whole company from one random generator and writes it in dependency order: stock
 * histories, clients, products, then documents that refer to them by computed code ranges instead
 * of reading them back. Insercao turns a field list into a prepared statement, and Lotes counts
 * rows and splits the work into transactions. The order of the draws is part of the result:
 * adding, removing or moving one changes everything drawn after it. Only HISTEST is emptied first,
 * and document numbers start at 1 for each branch and type.
 */
#pragma once
// Fills a company with clients, products and fiscal documents with their
// items and companions, spread over branches and months, for benchmarks and
// for trying the program on a large company. Rows go in through prepared
// statements, a few thousand per transaction. The same seed gives the same
// company.

#include "data/banco.h"
#include "data/catalogo.h"
#include "data/modulos/dm_clifor.h"
#include "data/modulos/dm_movped.h"

#include <QDate>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <random>
#include <vector>

namespace krav::gerador {

// Documents need at least one branch, one product and one month, since the draws require a lower
// bound not above the upper one. linhasPorTransacao is a divisor and must not be zero.
struct Config {
    int filiais = 2;
    int clientes = 1000;   ///< per branch; about one in twenty is a supplier (codes from 950000)
    int produtos = 2000;   ///< per branch
    int documentos = 10000; ///< in all, over the branches
    int itensMedio = 10;   ///< items per document: uniform from 1 to twice this less one
    int meses = 12;        ///< documents fall in the months up to and including `fim`'s
    QDate fim = QDate(2024, 12, 31);
    /// Number of items of the first sale document of branch 1 (0: drawn as the rest).
    int itensPrimeiro = 0;
    quint32 semente = 1;
    int linhasPorTransacao = 5000;
};

// clientes includes the suppliers, and itens counts the rows of Notai without their companions in
// NOTAI3. chavePrimeiro holds branch, number, type, client and date in that order, and stays empty
// when no document is asked for.
struct Resultado {
    qint64 clientes = 0, produtos = 0, documentos = 0, itens = 0;
    /// Key of the first sale document of branch 1.
    QVariantList chavePrimeiro;
};

namespace detalhe {

/// One prepared INSERT over some fields of a catalogue table.
class Insercao {
public:
    // Looks up each field of the semicolon-separated list in the catalogue, so the table must be
    // registered beforehand, and an unknown field throws before any row is written. The table
    // itself is ensured before the statement is prepared, since preparing needs it to exist.
    Insercao(Banco& b, const QString& tabela, const QString& campos) : b_(b)
    {
        const DefTabela& d = Catalogo::global().obtem(tabela);
        b.garanteTabela(d);
        QStringList cols, marcas;
        for (const auto& c : campos.split(QLatin1Char(';'))) {
            const DefCampo* dc = d.campo(c);
            if (!dc)
                throw ErroBanco(QStringLiteral("gerador: campo %1 não existe em %2").arg(c, tabela));
            // Kept in the order of the field list, so position i here is also placeholder i and
            // value i in insere.
            tipos_.push_back(dc->tipo);
            cols << b.nomeSql(dc->nome);
            marcas << QStringLiteral("?");
        }
        sql_ = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(b.nomeSql(d.nome), cols.join(QStringLiteral(", ")),
                                                                    marcas.join(QStringLiteral(", ")));
        q_ = QSqlQuery(b.db());
        if (!q_.prepare(sql_))
            b.lancaErro(q_, sql_);
    }
    // Values are matched by position only: v must hold exactly one value per field, in the order
    // given to the constructor. Too many would read past tipos_.
    void insere(const QVariantList& v)
    {
        for (int i = 0; i < v.size(); ++i)
            q_.bindValue(i, b_.paraMotor(v[i], tipos_[size_t(i)]));
        if (!q_.exec())
            b_.lancaErro(q_, sql_);
    }

private:
    Banco& b_;
    // Kept after preparing so that a failing insert can be reported with its statement.
    QString sql_;
    QSqlQuery q_;
    std::vector<TipoCampo> tipos_;
};

/// Commits every `n` rows and opens the next transaction.
class Lotes {
public:
    // Opens the first transaction at once, so rows inserted from here on belong to a batch.
    Lotes(Banco& b, int n) : b_(b), n_(n) { b_.inicia(); }
    // After fim no transaction is open and this does nothing. When an exception leaves gera, it
    // undoes the open batch only; batches already confirmed stay in the database. Errors are
    // swallowed because throwing while another exception unwinds would end the program.
    ~Lotes()
    {
        if (b_.emTransacao())
            try { b_.desfaz(); } catch (...) {}
    }
    // Called after a row is inserted. With n_ at 5000, the 5000th call commits and opens the next
    // transaction, so one is open between calls.
    void linha()
    {
        if (++conta_ % n_ == 0) {
            b_.confirma();
            b_.inicia();
        }
    }
    // Commits the last, usually partial, batch; without this call the destructor would undo it.
    void fim() { b_.confirma(); }

private:
    Banco& b_;
    int n_;
    qint64 conta_ = 0;
};

// The draws below use the fixed range 0 to 14 for this list, so changing its length means changing
// them too.
inline const char* const kNomes[] = {"SILVA", "SANTOS", "OLIVEIRA", "SOUZA", "PEREIRA", "LIMA", "COSTA", "RODRIGUES",
                                    "ALMEIDA", "NASCIMENTO", "CARVALHO", "ARAUJO", "RIBEIRO", "MARTINS", "ROCHA"};
inline const char* const kCidades[] = {"PORTO ALEGRE", "CAXIAS DO SUL", "PELOTAS", "CANOAS", "SANTA MARIA",
                                      "NOVO HAMBURGO", "SAO LEOPOLDO", "PASSO FUNDO", "CURITIBA", "SAO PAULO"};
// Parallel to kCidades: entry 8 is PR for CURITIBA and entry 9 is SP for SAO PAULO. Both lists
// must keep the same length and order.
inline const char* const kEstadosCidades[] = {"RS", "RS", "RS", "RS", "RS", "RS", "RS", "RS", "PR", "SP"};
inline const char* const kProdutos[] = {"CAMISA", "CALCA", "TINTA", "PARAFUSO", "CABO", "LUVA", "FITA", "TUBO",
                                       "CHAPA", "BOTA", "CADERNO", "LAMPADA", "TORNEIRA", "SELANTE", "ROLO"};
// The empty first entry is stored as NULL, through texto in gera.
inline const char* const kTamanhos[] = {"", "P", "M", "G", "GG"};

} // namespace detalhe

/// Fills `b` (already the company's database) and returns what it wrote.
inline Resultado gera(Banco& b, const Config& c, const std::function<void(const QString&)>& progresso = {})
{
    using namespace detalhe;
    // Comes first because each Insercao below looks its table up in the catalogue.
    registraTabelasMovPed();
    Resultado r;
    std::mt19937 rng(c.semente);
    // Both bounds are included, and de must not be greater than ate.
    auto sorteia = [&rng](int de, int ate) { return std::uniform_int_distribution<int>(de, ate)(rng); };
    // Rounds to two decimals: 12.3456 becomes 1234.56, then 1235, then 12.35.
    auto valor = [&rng](double de, double ate) {
        return std::round(std::uniform_real_distribution<double>(de, ate)(rng) * 100.0) / 100.0;
    };
    auto texto = [](const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); };
    // progresso may be empty, and calling an empty std::function would throw.
    auto avisa = [&progresso](const QString& s) {
        if (progresso)
            progresso(s);
    };

    // A large page cache keeps the item indexes in memory while they grow.
    if (b.sqlite())
        b.executa(QStringLiteral("PRAGMA cache_size = -262144"));
    Lotes lotes(b, c.linhasPorTransacao);

    // Stock histories the documents point at: purchases enter, sales leave.
    Insercao hist(b, QStringLiteral("HISTEST"), QStringLiteral("Est_Hist;DESCR_HIST;Param_Hist"));
    // Runs after hist is built, since that ensures the table exists. The two codes inserted next
    // are the ones documents carry: 1 for purchases and 51 for sales.
    b.executa(QStringLiteral("DELETE FROM %1").arg(b.nomeSql(QStringLiteral("HISTEST"))));
    hist.insere({1, QStringLiteral("ENTRADA NORMAL"), 1});
    hist.insere({51, QStringLiteral("SAIDA NORMAL"), 51});

    Insercao cli(b, QStringLiteral("Clifor"),
                 QStringLiteral("Filial;Cod_Clifor;Sistema;NOME;FANTASIA;CIDADE;ESTADO;ENDERECO;BAIRRO;NUMERO;CGC;Tipo;"
                                "Ativo;DATA_CAD;Cod_Vend1;LIMITCRED"));
    // With 1000 clients this gives 50 suppliers and 950 plain clients. The lower limit of 1 keeps
    // both ranges valid for the document draws when there are few clients.
    const int fornecedores = std::max(1, c.clientes / 20);
    const int clientesSo = std::max(1, c.clientes - fornecedores);
    for (int f = 1; f <= c.filiais; ++f) {
        for (int i = 1; i <= c.clientes; ++i) {
            const bool fornecedor = i > clientesSo;
            // Continuing that example, i = 951 becomes code 950001 and i = 1000 becomes 950050.
            const int codigo = fornecedor ? 950000 + (i - clientesSo) : i;
            const QString nome = QStringLiteral("%1 %2 %3")
                                     .arg(QLatin1String(kNomes[sorteia(0, 14)]), QLatin1String(kNomes[sorteia(0, 14)]))
                                     .arg(codigo);
            const bool empresa = fornecedor || i % 3 == 0;
            // Derived from the code, so it needs no draw and repeats across branches. Only the
            // length is kept, 14 digits or 11, with no check digit worked out: client 1 gets
            // 10000104729.
            const QString doc = empresa ? QStringLiteral("%1").arg(10000000000000LL + qint64(codigo) * 7919, 14, 10, QLatin1Char('0'))
                                        : QStringLiteral("%1").arg(10000000000LL + qint64(codigo) * 104729 % 89999999999LL, 11, 10,
                                                                   QLatin1Char('0'));
            // The state is the city's (the second draw stays, so a seed
            // gives the same company as before).
            const int cidade = sorteia(0, 9);
            (void)sorteia(0, 9);
            // Draws inside a braced list run from left to right, so the order of the values also
            // fixes which draw each one receives.
            cli.insere({f, codigo, fornecedor ? QStringLiteral("1") : QStringLiteral("0"), nome, nome.left(20),
                        QLatin1String(kCidades[cidade]), QLatin1String(kEstadosCidades[cidade]),
                        QStringLiteral("RUA %1").arg(QLatin1String(kNomes[sorteia(0, 14)])), QStringLiteral("CENTRO"),
                        sorteia(1, 3000), doc, fornecedor ? 3 : 1, true, c.fim.addDays(-sorteia(0, 3000)), sorteia(1, 20),
                        valor(0, 50000)});
            lotes.linha();
            ++r.clientes;
        }
    }
    avisa(QStringLiteral("clientes: %1").arg(r.clientes));

    Insercao pro(b, QStringLiteral("Estproma"),
                 QStringLiteral("Filial;Cod_Reduz;NOME1;UNID_PAD;SIT_TRIBUT;LISTA1;LISTA2;PER_IPI_S;PER_ICM_S;Nivel1;Nivel2;"
                                "REFERENCIA;CLAS_FISC;GRADE;SITUACAO;DataCadastro;ULTIMOCUST"));
    // Indexed by product code, which starts at 1; slot 0 is unused.
    std::vector<double> precos(size_t(c.produtos) + 1);
    for (int f = 1; f <= c.filiais; ++f) {
        for (int p = 1; p <= c.produtos; ++p) {
            // Prices are drawn in the first branch only and reused in the others, so documents can
            // take a price by product alone.
            if (f == 1)
                precos[size_t(p)] = valor(1, 500);
            const double preco = precos[size_t(p)];
            // Apart from the registration date, everything comes from p and its price, so a
            // product is alike in all branches. Product 7 is TUBO 7, with levels 08 and 008 and
            // class 61090007. The second list price is 95% of the first and the last cost 60%,
            // both rounded to cents.
            pro.insere({f, p, QStringLiteral("%1 %2").arg(QLatin1String(kProdutos[p % 15])).arg(p), QStringLiteral("UN"),
                        QStringLiteral("0"), preco, std::round(preco * 95) / 100, p % 4 == 0 ? 10.0 : 0.0, 17.0,
                        QStringLiteral("%1").arg(p % 10 + 1, 2, 10, QLatin1Char('0')),
                        QStringLiteral("%1").arg(p % 50 + 1, 3, 10, QLatin1Char('0')), QStringLiteral("REF%1").arg(p),
                        QStringLiteral("6109%1").arg(p % 10000, 4, 10, QLatin1Char('0')), p % 5 == 0 ? QStringLiteral("S") : QStringLiteral("N"),
                        QStringLiteral("1"), c.fim.addDays(-sorteia(0, 2000)), std::round(preco * 60) / 100});
            lotes.linha();
            ++r.produtos;
        }
    }
    avisa(QStringLiteral("produtos: %1").arg(r.produtos));

    Insercao cab(b, QStringLiteral("Notas"),
                 QStringLiteral("Filial;Num_Nota;Tipo_Nota;Cod_Clifor;DT_ENTRADA;Nat_Oper;Est_Hist;SISTEMA;DT_EMISSAO;"
                                "DT_LANCAM;VLR_NOTA;VLR_ICMS;BT_ICMS;PERC_ICMS;SERIE;ESTADO;Cod_Vend1;COMPLNATOP;Vct_Codigo;"
                                "Hora_Emissao;Vlr_TotProd;Situacao"));
    // Relies on CamposDocumento matching the five key values passed first in the inserts below:
    // branch, number, type, client and date.
    Insercao cab3(b, QStringLiteral("NOTAS3"), TDMMovPed::CamposDocumento() + QStringLiteral(";ModeloNFe;FinalidadeNFe;DataSaida"));
    // Here the client comes before the number, unlike in the other document tables, and the insert
    // below follows that order.
    Insercao obs(b, QStringLiteral("Obserfat"), QStringLiteral("Filial;Cod_Clifor;Num_Nota;DT_ENTRADA;Seq_Obs;OBSERFAT"));
    Insercao car(b, QStringLiteral("NOTAS_Carimbos"),
                 QStringLiteral("Filial;Num_Nota;Tipo_Nota;Cod_Clifor;Dt_Entrada;Cod_Carimbo;Origem"));
    Insercao ite(b, QStringLiteral("Notai"),
                 TDMMovPed::CamposDocumento()
                     + QStringLiteral(";Num_Item;Parametro;Cod_Reduz;Cod_Deposi;ANO_MES;DESCR_PROD;TAMANHO;QUANTIDADE;"
                                      "PRECO_UNIT;BT_ICMS;ALIQ_ICMS;VLR_ICMS;Unid_Pad;Nat_Oper;ComplNatOp;SIT_TRIBUT;"
                                      "DT_LANCAM;VLR_CUSTO;Cod_Vend1"));
    Insercao ite3(b, QStringLiteral("NOTAI3"), TDMMovPed::CamposDocumento() + QStringLiteral(";Num_Item;NaoAtualizaSaldos"));

    // For 2024-12-31 and 12 months this is 2024-01-01, and dias is 365, so both end dates can be
    // drawn.
    const QDate inicio = QDate(c.fim.year(), c.fim.month(), 1).addMonths(-(c.meses - 1));
    const int dias = int(inicio.daysTo(c.fim));
    // Slot filial * 2 + tipo: branch 1 uses 2 for purchases and 3 for sales, branch 2 uses 4 and
    // 5. Slots 0 and 1 stay unused.
    std::vector<int> ultimo(size_t(c.filiais + 1) * 2, 0); // last number per branch and type
    for (int d = 0; d < c.documentos; ++d) {
        // The first documents go one to each branch and are always sales, so document 0 is sale
        // number 1 of branch 1. After that the branch is drawn and about one in ten is a purchase.
        const int filial = d < c.filiais ? d + 1 : sorteia(1, c.filiais);
        const bool compra = d >= c.filiais && sorteia(1, 10) == 1;
        const int tipo = compra ? 0 : 1;
        const int num = ++ultimo[size_t(filial * 2 + tipo)];
        // Uses the same code ranges as the client loop above.
        const int cliente = compra ? 950000 + sorteia(1, fornecedores) : sorteia(1, clientesSo);
        const QDate dia = inicio.addDays(sorteia(0, dias));
        const int nat = compra ? 1102 : (sorteia(1, 5) == 1 ? 6102 : 5102);
        const int hist = compra ? 1 : 51;
        // An average of 10 draws from 1 to 19. The draw is made even when itensPrimeiro replaces
        // it just below.
        int itens = sorteia(1, std::max(1, 2 * c.itensMedio - 1));
        if (d == 0 && c.itensPrimeiro > 0)
            itens = c.itensPrimeiro;
        if (d == 0)
            r.chavePrimeiro = {filial, num, tipo, cliente, dia};
        const QString anoMes = dia.toString(QStringLiteral("yyyyMM"));
        double total = 0, icms = 0;
        for (int i = 1; i <= itens; ++i) {
            const int produto = sorteia(1, c.produtos);
            const double qt = sorteia(1, 20);
            // A purchase is priced at 60% of the sale price, the same formula as the product's
            // last cost.
            const double preco = compra ? std::round(precos[size_t(produto)] * 60) / 100 : precos[size_t(produto)];
            // Each line is rounded before being summed, so the header totals add up from the
            // stored item values. 3 units at 9.99 give 29.97, and 17% of that is stored as 5.09.
            const double bruto = std::round(qt * preco * 100) / 100;
            const double vIcms = std::round(bruto * 17) / 100;
            total += bruto;
            icms += vIcms;
            ite.insere({filial, num, tipo, cliente, dia, i, hist, produto, sorteia(1, 3), anoMes,
                        QStringLiteral("%1 %2").arg(QLatin1String(kProdutos[produto % 15])).arg(produto),
                        texto(QLatin1String(kTamanhos[produto % 5])), qt, preco, bruto, 17.0, vIcms, QStringLiteral("UN"), nat,
                        QVariant(), QStringLiteral("000"), dia, std::round(preco * 60) / 100 * qt, sorteia(1, 20)});
            ite3.insere({filial, num, tipo, cliente, dia, i, QStringLiteral("N")});
            // Called twice because each item writes two rows, one in Notai and one in NOTAI3.
            lotes.linha();
            lotes.linha();
            ++r.itens;
        }
        // Written after the items because total and icms are complete only now.
        cab.insere({filial, num, tipo, cliente, dia, nat, hist, compra ? QStringLiteral("E") : QStringLiteral("F"), dia, dia,
                    total, icms, total, 17.0, QStringLiteral("1"), QStringLiteral("RS"), sorteia(1, 20), QVariant(),
                    sorteia(1, 5), QStringLiteral("%1:%2").arg(sorteia(8, 18), 2, 10, QLatin1Char('0')).arg(sorteia(0, 59), 2, 10, QLatin1Char('0')),
                    total, QStringLiteral("N")});
        cab3.insere({filial, num, tipo, cliente, dia, QStringLiteral("55"), 1, dia});
        obs.insere({filial, cliente, num, dia, 1, QStringLiteral("PEDIDO %1").arg(sorteia(1000, 99999))});
        // n is set once in the loop header, so its draw is not repeated on each pass. The first
        // document always gets three rows and the others from none to two.
        for (int k = 1, n = (d == 0 ? 3 : sorteia(0, 2)); k <= n; ++k)
            car.insere({filial, num, tipo, cliente, dia, k, QStringLiteral("NATUREZA")});
        // The header and its companion rows count as one, so a transaction can hold somewhat more
        // rows than linhasPorTransacao.
        lotes.linha();
        ++r.documentos;
        if (r.documentos % 20000 == 0)
            avisa(QStringLiteral("documentos: %1, itens: %2").arg(r.documentos).arg(r.itens));
    }
    // Must come before the return, or the destructor of lotes would undo the last batch.
    lotes.fim();
    avisa(QStringLiteral("documentos: %1, itens: %2").arg(r.documentos).arg(r.itens));
    return r;
}

} // namespace krav::gerador
