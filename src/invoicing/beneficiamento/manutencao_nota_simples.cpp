/*
 * Pages through a branch's invoices for the list screen, deletes an invoice with everything that
 * hangs on it, and prepares one for alteration. The list keeps no full result: each page is a
 * keyed read built from fixed SQL texts, handed back in ascending key order. Deletion runs in two
 * phases on one object: `prepara` reads, asks and locks, leaving its findings in members, and
 * `escreve` applies just those findings inside a single transaction. Alteration gathers discount,
 * terms and observations for the screen and may first copy the labour lines back to the goods
 * document. Both write paths hold record locks under an owner of their own, freed when the routine
 * ends.
 */
#include "invoicing/beneficiamento/manutencao_nota_simples.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/banco.h"
#include "data/campos_leiaute.h"
#include "data/consulta_linhas.h"
#include "data/modulos/dm_filial.h"
#include "invoicing/beneficiamento/chave_nota_simples.h"
#include "invoicing/beneficiamento/companheira_nota_simples.h"
#include "invoicing/inclusao/tabelas_fatura.h"
#include "products/saldo_estoque.h"
#include "products/tabelas_estoque.h"
#include "services/duplica2.h"
#include "services/registro.h"
#include "services/senhas.h"

#include <algorithm>
#include <map>
#include <vector>
#include <stdexcept>
#include <tuple>

namespace krav {

// ---- the list ------------------------------------------------------------------------

namespace {
constexpr int kLinhasGrade = 30; // rows the list's grid shows

// The list's columns, the key's first, with the grid's titles; the name
// comes from the client row of the document's branch and code (none:
// empty).
constexpr const char* kCamposNotas[][2] = {{"Filial", ""},           {"Num_Nota", "Nota"}, {"Tipo_Nota", "T"},
                                           {"Cod_Clifor", "Cliente"}, {"DT_ENTRADA", "Entrada"}, {"Nat_Oper", "Oper"},
                                           {"VLR_NOTA", "Valor"}};
// The first five entries of `kCamposNotas` are the key, in the order of the row comparison in
// `sqlNotas`. `vizinhas` reads them by position, so moving a column there changes what the paging
// compares.
constexpr int kCamposChave = 5;

/// The list's layout: its fields as the catalogue declares them, looked
/// up once.
const std::shared_ptr<const DefTabela>& leiauteLista()
{
    static const std::shared_ptr<const DefTabela> leiaute = [] {
        const DefTabela& notas = Catalogo::global().obtem(QStringLiteral("Notas"));
        auto d = std::make_shared<DefTabela>();
        d->nome = QStringLiteral("NotasDaFilial");
        for (const auto& [nome, titulo] : kCamposNotas)
            d->campos.push_back(*notas.campo(QString::fromLatin1(nome)));
        // The client's name is not a column of Notas, so it is declared by hand. It stands eighth
        // and last, matching `c.NOME` at the end of the SELECT list in `sqlNotas`; the two orders
        // have to change together.
        d->campos.push_back({QStringLiteral("Nome"), TipoCampo::String, 40});
        return d;
    }();
    return leiaute;
}

/// The reads of the list: the branch's rows from its start, from a number,
/// after or before a row's key (the columns after the branch compared as
/// one row value, which both engines seek on the primary key), in the
/// key's order or against it. Built once; the engine keeps each prepared.
enum class Trecho { Todas, DesdeNumero, Depois, Antes };
const QString& sqlNotas(Trecho t, bool desc)
{
    // Holds eight texts, two per `Trecho`: slot = trecho * 2, plus 1 when descending. `Antes`
    // descending is 3 * 2 + 1 = 7. The conditions below must therefore stay in the order of the
    // enum, and the ascending order must come first.
    static const auto textos = [] {
        const QString select = QStringLiteral(
            "SELECT n.Filial, n.Num_Nota, n.Tipo_Nota, n.Cod_Clifor, n.DT_ENTRADA, n.Nat_Oper, n.VLR_NOTA, c.NOME FROM Notas n "
            "LEFT JOIN Clifor c ON c.Filial = n.Filial AND c.Cod_Clifor = n.Cod_Clifor WHERE n.Filial = ?");
        const QString chave = QStringLiteral("(n.Num_Nota, n.Tipo_Nota, n.Cod_Clifor, n.DT_ENTRADA)");
        // The branch is the first parameter of each text and the limit the last; the number or the
        // four key values come between them. `le` fills the parameters in that same order.
        const QString condicoes[] = {QString(), QStringLiteral(" AND n.Num_Nota >= ?"), QStringLiteral(" AND ") + chave +
                                     QStringLiteral(" > (?, ?, ?, ?)"), QStringLiteral(" AND ") + chave + QStringLiteral(" < (?, ?, ?, ?)")};
        const QString ordens[] = {QStringLiteral(" ORDER BY n.Num_Nota, n.Tipo_Nota, n.Cod_Clifor, n.DT_ENTRADA LIMIT ?"),
                                  QStringLiteral(" ORDER BY n.Num_Nota DESC, n.Tipo_Nota DESC, n.Cod_Clifor DESC, "
                                                 "n.DT_ENTRADA DESC LIMIT ?")};
        std::array<QString, 8> r;
        for (int c = 0; c < 4; ++c)
            for (int o = 0; o < 2; ++o)
                r[size_t(c * 2 + o)] = select + condicoes[c] + ordens[o];
        return r;
    }();
    return textos[size_t(int(t) * 2 + (desc ? 1 : 0))];
}
} // namespace

NotasDaFilial::NotasDaFilial(Banco* b) : DataSet(b) { Name = QStringLiteral("QNotas"); }

// Tables are ensured on each opening, but fields and titles are declared once: when the data set
// already has its slots, a second opening for another branch keeps them.
void NotasDaFilial::abre()
{
    Banco& b = banco();
    b.garanteTabela(QStringLiteral("Notas"));
    b.garanteTabela(QStringLiteral("Clifor"));
    if (slotsDados() > 0)
        return;
    declaraCamposDoLeiaute(*this, leiauteLista());
    static const auto titulos = [] {
        std::vector<QString> r;
        for (const auto& [nome, titulo] : kCamposNotas)
            r.push_back(QString::fromLatin1(titulo));
        return r;
    }();
    // Titles cover the seven columns taken from Notas, by position. The client's name, at position
    // 7, has no entry here and keeps the label its declaration gave it.
    for (size_t i = 0; i < titulos.size(); ++i)
        Fields(int(i)).DisplayLabel = titulos[i];
}

// The single way to the database for the list. It puts the branch before the caller's values and
// the limit after them, then turns a descending read round, so callers get ascending key order
// whichever way the rows were sought.
DataSet::Linhas NotasDaFilial::le(int trecho, QVariantList valores, bool desc, int n)
{
    valores.prepend(filial_);
    valores << n;
    Linhas r = linhasDaLeitura(sqlNotas(Trecho(trecho), desc), valores, n);
    if (desc)
        std::reverse(r.begin(), r.end());
    return r;
}

DataSet::Linhas NotasDaFilial::buscaInicio(int n) { return le(int(Trecho::Todas), {}, false, n); }

// Reads the last `n` rows backwards from the end of the key, which spares reading the whole branch
// to find them; `le` puts them back in ascending order.
DataSet::Linhas NotasDaFilial::buscaFim(int n) { return le(int(Trecho::Todas), {}, true, n); }

DataSet::Linhas NotasDaFilial::vizinhas(const Linha& ref, int n, bool frente)
{
    // Starts at 1 because position 0 is the branch, which `le` binds by itself. The four values
    // left fill the row comparison.
    QVariantList chave;
    for (int i = 1; i < kCamposChave; ++i)
        chave << valorDe(ref, i);
    // Rows before the reference are read in descending order so that the limit keeps the nearest
    // ones. With 100 earlier rows and a limit of 31, an ascending read would return the branch's
    // first 31 rows and leave a gap before the reference.
    return le(int(frente ? Trecho::Depois : Trecho::Antes), chave, !frente, n);
}

DataSet::Linhas NotasDaFilial::buscaDepois(const Linha& ref, int n) { return vizinhas(ref, n, true); }

DataSet::Linhas NotasDaFilial::buscaAntes(const Linha& ref, int n) { return vizinhas(ref, n, false); }

void NotasDaFilial::vaiParaNumero(int numero)
{
    CheckBrowseMode();
    Linhas rows = le(int(Trecho::DesdeNumero), {numero}, false, PaginaInicial());
    // No document has this number or a higher one, so the list goes to its last row instead of
    // becoming empty.
    if (rows.empty()) {
        Last();
        return;
    }
    rolaPara(std::move(rows));
}

ListaNotasSimples::ListaNotasSimples(Banco* b) : QNotas(b)
{
    // The list reads a grid's height at a time.
    QNotas.SetPaginaInicial(kLinhasGrade + 1);
}

// The branch is a parameter of each page read, so the list is closed before it changes; otherwise
// rows of two branches could meet in one buffer.
void ListaNotasSimples::abre(int filial)
{
    QNotas.Close();
    QNotas.defineFilial(filial);
    QNotas.Open();
}

bool ListaNotasSimples::pesquisa(const QString& texto)
{
    bool ok = false;
    // Text that is not a whole number, an empty one included, leaves the list where it stands.
    const int numero = texto.trimmed().toInt(&ok);
    if (!ok || !QNotas.Active())
        return false;
    // The first key at or after the number: one seek of the primary key
    // that reads the grid's page from there (the last row when none), so
    // the search costs the same however many documents the branch holds.
    QNotas.vaiParaNumero(numero);
    // True just for an exact hit, though the list has moved either way. With documents 118 and
    // 125, a search for 120 stops on 125 and returns false.
    return !QNotas.IsEmpty() && QNotas[QStringLiteral("Num_Nota")].AsInteger() == numero;
}

std::optional<ChaveDocumento> ListaNotasSimples::selecionada()
{
    if (!QNotas.Active() || QNotas.IsEmpty())
        return std::nullopt;
    return ChaveDocumento{int(QNotas[QStringLiteral("Filial")].AsInteger()), int(QNotas[QStringLiteral("Num_Nota")].AsInteger()),
                          int(QNotas[QStringLiteral("Tipo_Nota")].AsInteger()),
                          int(QNotas[QStringLiteral("Cod_Clifor")].AsInteger()), QNotas[QStringLiteral("DT_ENTRADA")].AsDate()};
}

// ---- shared --------------------------------------------------------------------------

std::array<QString, 6> diasDoPrazo(const QString& prazo)
{
    // The terms are packed in groups of three characters, at most six: "030060090" gives "030",
    // "060" and "090", and the other three places stay empty. A short tail is kept as it is, so
    // "03006" ends in "06". Groups are not converted to numbers or trimmed.
    std::array<QString, 6> d;
    size_t n = 0;
    for (int p = 0; p < 18 && n < d.size(); p += 3) {
        const QString parte = prazo.mid(p, 3);
        if (!parte.isEmpty())
            d[n++] = parte;
    }
    return d;
}

QString foneSuporte() { return qEnvironmentVariable("KRAV_FONE_SUPORTE").trimmed(); }

namespace {

const QString NotaNaoCadastrada = QStringLiteral("Nota não cadastrada");

// The table definitions are registered first, since the loop then asks for those tables by name.
void garanteTabelas(Banco& b)
{
    registraTabelasFilial();
    registraTabelasFatura();
    registraTabelasEstoque();
    defineTabelaDuplica2();
    for (const char* t : {"Filial", "Estoqcfg", "Notas", "Notai", "Obserfat", "Duplicat", "Baixadpl", "duplica2", "Pdcpi",
                          "BENEF", "Sldpr", "Estproma"})
        b.garanteTabela(QString::fromLatin1(t));
}

/// Takes the lock, asking while another station holds it; false when the
/// user gives up.
bool travaPerguntando(Banco& b, const QString& tabela, const QString& chave, quint64 dono)
{
    // Each yes tries the lock again at once, with no limit on attempts. Callers run this outside
    // their transaction, so a user who leaves the question open does not hold one open too.
    for (;;) {
        if (b.travaRegistro(tabela, chave, dono))
            return true;
        if (!PerguntaRegistroBloqueado())
            return false;
    }
}

/// The locks a routine took, given back however it ends.
class Travas {
public:
    // Each object takes an owner number of its own, so two routines running at once do not share
    // locks and each gives back just what it took.
    Travas(Banco& b) : b_(b), dono(novoDonoNotaSimples()) {}
    ~Travas()
    {
        // An exception leaving a destructor would end the program, and this one may run while
        // another exception is being handled, so a failed release is swallowed.
        try {
            b_.liberaTudo(dono);
        } catch (...) {
        }
    }
    Banco& b_;
    const quint64 dono;
};

/// A stop inside the deletion's transaction: everything rolls back.
class ErroManutencao : public std::runtime_error {
public:
    // Keeps the message as a `QString` beside the one in the base class, so the dialog shows it
    // without converting it back.
    explicit ErroManutencao(const QString& m) : std::runtime_error(m.toStdString()), mensagem(m) {}
    QString mensagem;
};

// Reports a stage to the hook in the save's services, if one is set. The deletion reports "itens",
// "saldos" and "cabecalho" inside the transaction, so work reported there can still be rolled
// back; "confirmada" comes after the commit.
void marco(const char* nome)
{
    if (servicosGravacaoNota().marco)
        servicosGravacaoNota().marco(nome);
}

// What is kept of an item line before it is deleted. Orders, origins and stock balances are worked
// out from this copy, as the row itself is gone by the time the balances are redone.
struct LinhaExcluida {
    int numItem = 0, ordCompra = 0, itOrdComp = 0, codReduz = 0, codDeposi = 0;
    Moeda quantidade;
    QString anoMes, tamanho;
};

std::vector<LinhaExcluida> leLinhas(Banco& b, const ChaveDocumento& k)
{
    std::vector<LinhaExcluida> r;
    ConsultaLinhas(b,
                   QStringLiteral("SELECT Num_Item, COALESCE(Ord_Compra, 0), COALESCE(It_OrdComp, 0), COALESCE(Cod_Reduz, 0), "
                                  "COALESCE(Cod_Deposi, 0), COALESCE(QUANTIDADE, 0), ANO_MES, TAMANHO FROM Notai") +
                       OndeDocumentoNota + QStringLiteral(" ORDER BY Num_Item"),
                   valoresChaveNota(b, k), [&](const LinhaConsulta& q) {
                       // Values go in by position, so the SELECT list above and the members of
                       // `LinhaExcluida` must keep the same order. NULL numbers arrive as 0, which
                       // later steps read as "no order" or "no product".
                       r.push_back({int(q.inteiro(0)), int(q.inteiro(1)), int(q.inteiro(2)), int(q.inteiro(3)),
                                    int(q.inteiro(4)), Moeda::deDouble(q.real(5)), q.texto(6), q.texto(7)});
                   });
    return r;
}

bool existeDocumento(Banco& b, const ChaveDocumento& k)
{
    // The constant 1 cannot be NULL, so a valid result means the row exists.
    return b.escalar(QStringLiteral("SELECT 1 FROM Notas") + OndeDocumentoNota, valoresChaveNota(b, k)).isValid();
}

/// An origin of a processing link and what its links give back.
struct OrigemLigada {
    int cliente = 0, numNota = 0, tipoNota = 0, numItem = 0;
    QDate entrada;
    // All five members take part, so links to the same origin line fall on one map entry and their
    // quantities add up. The origin is then locked and updated once.
    bool operator<(const OrigemLigada& o) const
    {
        return std::tuple(cliente, numNota, tipoNota, numItem, entrada.toJulianDay()) <
               std::tuple(o.cliente, o.numNota, o.tipoNota, o.numItem, o.entrada.toJulianDay());
    }
    // The text of the lock on this origin. Stations exclude each other by comparing such texts, so
    // the order of the parts matters: branch, client, number, type, date, item.
    QString texto(int filial) const
    {
        return QStringList{QString::number(filial), QString::number(cliente), QString::number(numNota),
                           QString::number(tipoNota), entrada.toString(Qt::ISODate), QString::number(numItem)}
            .join(QLatin1Char('|'));
    }
};

/// The deletion: reads and locks first, then one transaction.
class Exclusao {
public:
    Exclusao(Banco& b, const ChaveDocumento& k) : b_(b), k_(k), travas_(b) {}

    bool executa(const std::function<bool(int)>& senha);

private:
    bool prepara();
    void escreve(Transacao& tr);
    void linhasDoDocumento(const ChaveDocumento& d, bool pedidos);

    Banco& b_;
    ChaveDocumento k_;
    // Lives as long as the deletion object, so the locks outlast the transaction: they are given
    // back after the commit or rollback, not before it.
    Travas travas_;
    QString sistema_, complNatOp_;
    bool maoObra_ = false, travouFilial_ = false;
    QStringList duplicatas_;
    QList<QDate> vencimentos_;
    // The first entry is the document the user asked to delete; `prepara` relies on that when it
    // looks up quantities for the links.
    std::vector<std::pair<ChaveDocumento, std::vector<LinhaExcluida>>> documentos_;
    std::map<std::tuple<int, int>, Moeda> pedidos_; ///< (order, item) -> quantity given back
    std::map<OrigemLigada, Moeda> origens_;         ///< origin -> quantity given back
};

bool Exclusao::executa(const std::function<bool(int)>& senha)
{
    garanteTabelas(b_);
    if (!senha(76))
        return false;
    bool achou = false;
    int natOper = 0;
    QString sistemaCab;
    ConsultaLinhas(b_, QStringLiteral("SELECT SISTEMA, Nat_Oper, COMPLNATOP FROM Notas") + OndeDocumentoNota,
                   valoresChaveNota(b_, k_), [&](const LinhaConsulta& q) {
                       achou = true;
                       sistemaCab = q.texto(0).trimmed();
                       natOper = int(q.inteiro(1));
                       complNatOp_ = q.texto(2).trimmed();
                   });
    if (!achou) {
        dialogos().avisa(NotaNaoCadastrada);
        return false;
    }
    maoObra_ = b_.escalar(QStringLiteral("SELECT MAOOBRA FROM Filial WHERE Filial = ?"), {k_.filial}).toString() ==
               QLatin1String("S");
    if (sistemaCab != QLatin1String("F")) {
        dialogos().erro(QStringLiteral("Nota nao pertence ao faturamento"));
        return false;
    }
    if (!senha(76))
        return false;
    if (dialogos().confirma(QStringLiteral("Confirma exclusao da nota?")) != Botao::Sim)
        return false;
    // The nature compared as text: "1102" is a purchase, "694" a sale.
    sistema_ = QString::number(natOper) < QLatin1String("500") ? QStringLiteral("1") : QStringLiteral("0");
    // All questions about held records are asked in here, before the transaction opens. A refusal
    // returns with nothing written.
    if (!prepara())
        return false;

    // Leaving the block without `confirma` undoes all the writes. `ErroManutencao` has to be
    // caught first because it is itself a `std::exception`; its text is shown alone, while other
    // failures get the sentence saying that nothing was changed.
    try {
        Transacao tr(b_);
        escreve(tr);
        tr.confirma();
    } catch (const ErroManutencao& e) {
        dialogos().erro(e.mensagem);
        return false;
    } catch (const std::exception& e) {
        dialogos().erro(QStringLiteral("A nota fiscal não foi excluída; nada foi alterado.\r") + QString::fromUtf8(e.what()));
        return false;
    }
    marco("confirmada");
    return true;
}

// Keeps the lines of one document and, when `pedidos` is true, sums their quantities per order
// line. Two lines of 10 and 5 for the same order and item become one return of 15. Lines lacking
// the order or the item number count for none.
void Exclusao::linhasDoDocumento(const ChaveDocumento& d, bool pedidos)
{
    std::vector<LinhaExcluida> linhas = leLinhas(b_, d);
    if (pedidos)
        for (const LinhaExcluida& l : linhas)
            if (l.ordCompra != 0 && l.itOrdComp != 0)
                pedidos_[{l.ordCompra, l.itOrdComp}] += l.quantidade;
    documentos_.push_back({d, std::move(linhas)});
}

bool Exclusao::prepara()
{
    // Receivables: every one of the document, none settled.
    const bool creCob =
        b_.escalar(QStringLiteral("SELECT CRECOB FROM Estoqcfg WHERE Filial = ?"), {k_.filial}).toString() == QLatin1String("S");
    // Where the branch does not have CRECOB at "S", the two lists stay empty and `escreve` deletes
    // no receivables.
    if (creCob) {
        bool baixada = false;
        ConsultaLinhas(b_,
                       QStringLiteral("SELECT D.DUPLICATA, D.DATA_VEN, (SELECT COUNT(*) FROM Baixadpl X WHERE X.Filial = "
                                      "D.Filial AND X.SISTEMA = D.SISTEMA AND X.Cod_Clifor = D.Cod_Clifor AND X.DUPLICATA = "
                                      "D.DUPLICATA AND X.DATA_ENT = D.DATA_ENT) FROM Duplicat D WHERE D.Filial = ? AND "
                                      "D.SISTEMA = ? AND D.Cod_Clifor = ? AND D.DATA_ENT = ? AND D.Nota = ?"),
                       {k_.filial, sistema_, k_.codClifor, b_.paraMotor(k_.dtEntrada, TipoCampo::Date), k_.numNota},
                       [&](const LinhaConsulta& q) {
                           // The two lists grow together, one entry each per receivable, because
                           // `escreve` pairs them by index.
                           duplicatas_ << q.texto(0);
                           vencimentos_ << q.data(1);
                           baixada = baixada || q.inteiro(2) > 0;
                       });
        if (baixada) {
            dialogos().erro(QStringLiteral("Duplicata ja baixada"));
            return false;
        }
    }

    // The documents that go: this one (product and labour lines), the
    // labour companion where the branch keeps one, the unfinished twin.
    linhasDoDocumento(k_, true);
    // The companion has the same key with type 2. A document that is itself of type 2 is excluded,
    // as it is already in the list and its lines would count twice.
    if (maoObra_ && k_.tipoNota != 2) {
        const ChaveDocumento c{k_.filial, k_.numNota, 2, k_.codClifor, k_.dtEntrada};
        if (existeDocumento(b_, c))
            linhasDoDocumento(c, true);
    }
    // The twin has the same key with type 0. Its lines are deleted and their balances redone, but
    // `false` keeps their quantities out of the orders, so the same delivery is not taken back
    // twice.
    if (k_.tipoNota != 0) {
        const ChaveDocumento g{k_.filial, k_.numNota, 0, k_.codClifor, k_.dtEntrada};
        if (existeDocumento(b_, g))
            linhasDoDocumento(g, false);
    }

    // Every link of a returning document goes, each origin getting back
    // what its link settled (the line's quantity for a link without one).
    if (complNatOp_ == QLatin1String("D")) {
        // Quantity of each line of the document by item number, for links that carry none of their
        // own.
        std::map<int, Moeda> quantidades;
        for (const LinhaExcluida& l : documentos_.front().second)
            quantidades[l.numItem] = l.quantidade;
        ConsultaLinhas(b_,
                       QStringLiteral("SELECT OCodClifor, ONum_Nota, OTipo_Nota, OData_Ent, ONum_Item, DNum_Item, "
                                      "COALESCE(Quantidade, 0) FROM BENEF WHERE Filial = ? AND DNum_Nota = ? AND DTipo_Nota = ? "
                                      "AND DCodClifor = ? AND DData_Ent = ?"),
                       valoresChaveNota(b_, k_), [&](const LinhaConsulta& q) {
                           // The members follow the struct, not the query: the item number is
                           // column 4 and the date column 3, so the indexes cross here.
                           const OrigemLigada o{int(q.inteiro(0)), int(q.inteiro(1)), int(q.inteiro(2)), int(q.inteiro(4)),
                                                q.data(3)};
                           const Moeda qtd = Moeda::deDouble(q.real(6));
                           // A link of 0 to item 3, whose line has 12, gives back 12; a link of 5
                           // gives back 5. An item number with no line adds zero.
                           origens_[o] += qtd != Moeda() ? qtd : quantidades[int(q.inteiro(5))];
                       });
    }

    // The order lines that still exist keep their delivered quantity.
    for (auto it = pedidos_.begin(); it != pedidos_.end();) {
        // An order line that was removed since has nothing to update, so it is dropped here and is
        // neither locked nor written.
        const auto [ordem, item] = it->first;
        const bool existe = b_.escalar(QStringLiteral("SELECT 1 FROM Pdcpi WHERE Filial = ? AND SISTEMA = ? AND Num_Pdcp = ? "
                                                      "AND Cod_Clifor = ? AND Num_Item = ?"),
                                       {k_.filial, sistema_, ordem, k_.codClifor, item})
                                .isValid();
        it = existe ? std::next(it) : pedidos_.erase(it);
    }

    // Locks: the documents and their lines, the origins (a way out stops
    // the deletion), the order lines (a way out leaves that order as it
    // is), the branch row (held elsewhere: the counter stays). The free
    // ones in one statement; a held one is asked about after the branch
    // row is given back, so no station waits on our counter meanwhile.
    const QString tabelaNotas = QStringLiteral("Notas"), tabelaItens = QStringLiteral("Notai"), tabelaBenef = QStringLiteral("BENEF"),
                  tabelaPedidos = QStringLiteral("Pdcpi");
    QList<Banco::RegistroTrava> registros;
    for (const auto& [d, linhas] : documentos_) {
        registros.append({tabelaNotas, textoCabecalhoNota(d)});
        for (const LinhaExcluida& l : linhas)
            registros.append({tabelaItens, d.textoItem(l.numItem)});
    }
    for (const auto& [o, qtd] : origens_)
        registros.append({tabelaBenef, o.texto(k_.filial)});
    // Leads from the lock's text back to the order line, so that a refused lock can take that line
    // out of `pedidos_`.
    std::map<QString, std::tuple<int, int>> pedidoDaChave;
    for (const auto& [pedido, qtd] : pedidos_) {
        const auto [ordem, item] = pedido;
        const QString chave = QStringList{QString::number(k_.filial), sistema_, QString::number(ordem),
                                          QString::number(k_.codClifor), QString::number(item)}
                                  .join(QLatin1Char('|'));
        pedidoDaChave[chave] = pedido;
        registros.append({tabelaPedidos, chave});
    }
    const Banco::RegistroTrava filial{QStringLiteral("Filial"), QString::number(k_.filial)};
    registros.append(filial);
    QList<Banco::RegistroTrava> presas = b_.travaRegistros(registros, travas_.dono);
    // `presas` holds the locks that could not be taken. `removeAll` returns how many entries it
    // removed: 1 when the branch row is held elsewhere, giving false, and 0 when it is ours.
    // Taking it out of the list also means the user is not asked about it.
    travouFilial_ = !presas.removeAll(filial);
    if (presas.isEmpty())
        return true;
    if (travouFilial_)
        b_.liberaRegistros({filial}, travas_.dono);
    for (const auto& [tabela, chave] : presas) {
        // A refusal on a document, line or origin ends the deletion, and the locks already taken
        // go back with `travas_`.
        if (travaPerguntando(b_, tabela, chave, travas_.dono))
            continue;
        if (tabela != tabelaPedidos)
            return false;
        // The deletion goes on without this order line: its delivered quantity stays as it was.
        pedidos_.erase(pedidoDaChave[chave]);
    }
    // The branch row is tried once more without asking. If another station took it during the
    // questions, the deletion still runs and the counter is not touched.
    if (travouFilial_)
        travouFilial_ = b_.travaRegistro(filial.first, filial.second, travas_.dono);
    return true;
}

// Works from the lists `prepara` left and asks for no lock. Lines go before the balances are
// redone, and headers after them; an exception at any step undoes the steps before it.
void Exclusao::escreve(Transacao& tr)
{
    const QVariant entrada = b_.paraMotor(k_.dtEntrada, TipoCampo::Date);
    for (qsizetype i = 0; i < duplicatas_.size(); ++i) {
        // The duplica2 entry is identified with the due date too, which is why `prepara` kept the
        // dates next to the receivable numbers.
        ExcluiDuplica2(b_, {k_.filial, sistema_, vencimentos_[i], duplicatas_[i], k_.codClifor, k_.dtEntrada});
        b_.executaPreparada(QStringLiteral("DELETE FROM Duplicat WHERE Filial = ? AND SISTEMA = ? AND Cod_Clifor = ? AND "
                                           "DATA_ENT = ? AND DUPLICATA = ?"),
                            {k_.filial, sistema_, k_.codClifor, entrada, duplicatas_[i]});
    }
    for (const auto& [chave, qtd] : pedidos_) {
        const auto [ordem, item] = chave;
        b_.executaPreparada(QStringLiteral("UPDATE Pdcpi SET QT_ENTREGE = COALESCE(QT_ENTREGE, 0) - ? WHERE Filial = ? AND "
                                           "SISTEMA = ? AND Num_Pdcp = ? AND Cod_Clifor = ? AND Num_Item = ?"),
                            {qtd.paraDouble(), k_.filial, sistema_, ordem, k_.codClifor, item});
    }
    // The document's links are deleted, then each origin gets its sum back on the row without a
    // destination client (NULL or 0), which carries the balance. A balance of 8 with 12 given back
    // becomes 20. With no origins there is nothing to delete either.
    if (!origens_.empty()) {
        b_.executaPreparada(QStringLiteral("DELETE FROM BENEF WHERE Filial = ? AND DNum_Nota = ? AND DTipo_Nota = ? AND "
                                           "DCodClifor = ? AND DData_Ent = ?"),
                            valoresChaveNota(b_, k_));
        for (const auto& [o, qtd] : origens_)
            b_.executaPreparada(QStringLiteral("UPDATE BENEF SET Saldo = COALESCE(Saldo, 0) + ? WHERE Filial = ? AND "
                                               "OCodClifor = ? AND ONum_Nota = ? AND OTipo_Nota = ? AND OData_Ent = ? AND "
                                               "ONum_Item = ? AND (DCodClifor IS NULL OR DCodClifor = 0)"),
                                {qtd.paraDouble(), k_.filial, o.cliente, o.numNota, o.tipoNota,
                                 b_.paraMotor(o.entrada, TipoCampo::Date), o.numItem});
    }

    const QString fone = foneSuporte();
    auto comFone = [&](const char* texto) { return QString::fromLatin1(texto) + QLatin1Char(' ') + fone; };
    for (const auto& [d, linhas] : documentos_) {
        // The count must match the lines read in `prepara`, because orders and balances are
        // corrected from that copy. If 4 were read and 5 are deleted, the fifth would go
        // unaccounted for, so the whole deletion is undone.
        const int apagadas =
            b_.executaPreparada(QStringLiteral("DELETE FROM Notai") + OndeDocumentoNota, valoresChaveNota(b_, d)).numRowsAffected();
        if (apagadas != int(linhas.size()))
            throw ErroManutencao(comFone("ERRO 1 NA EXCLUSAO DA NOTA, CONTACTAR TIRVEL"));
    }
    marco("itens");
    // Once per balance row, after the lines are gone.
    std::vector<ChaveSaldo> chaves;
    // The companion's and the twin's lines are included. Lines whose `codReduz` is 0 give no key,
    // so they cause no balance to be redone.
    for (const auto& [d, linhas] : documentos_)
        for (const LinhaExcluida& l : linhas)
            if (l.codReduz != 0)
                chaves.push_back({l.anoMes, l.codReduz, l.tamanho, l.codDeposi});
    for (const SaldoMes& s : AtualizaSaldosEstoque(tr, chaves))
        avisaSaldoNegativo(s);
    marco("saldos");

    // The number goes back just when it is the last one issued: with the counter at 500, deleting
    // 500 leaves 499, while deleting 480 changes nothing. The condition sits in the UPDATE, so it
    // is checked against the row's current value. Without the lock on the branch row the step is
    // skipped.
    if (travouFilial_)
        b_.executaPreparada(QStringLiteral("UPDATE Filial SET UltimaNota = UltimaNota - 1 WHERE Filial = ? AND "
                                           "UltimaNota = ? AND UltimaNota > 0"),
                            {k_.filial, k_.numNota});
    for (const auto& [d, linhas] : documentos_) {
        const int apagados =
            b_.executaPreparada(QStringLiteral("DELETE FROM Notas") + OndeDocumentoNota, valoresChaveNota(b_, d)).numRowsAffected();
        // The type tells the requested document from its companion and twin, whose types differ
        // from it. Its header must be deleted exactly once; a companion or twin header that is
        // already gone does not stop the deletion.
        if (apagados != 1 && d.tipoNota == k_.tipoNota)
            throw ErroManutencao(comFone("ERRO 2 NA EXCLUSAO DA NOTA, CONTACTAR TIRVEL"));
    }
    // The number may be given back and taken again: the observation lines
    // of this document must not pass to the next one.
    b_.executaPreparada(QStringLiteral("DELETE FROM Obserfat WHERE Filial = ? AND Cod_Clifor = ? AND Num_Nota = ? AND "
                                       "DT_ENTRADA = ? AND Seq_Obs > 1000"),
                        {k_.filial, k_.codClifor, k_.numNota, entrada});
    marco("cabecalho");
}

} // namespace

// ---- alteration and deletion ---------------------------------------------------------

ManutencaoNotaSimples::ManutencaoNotaSimples(Banco& b) : autorizaSenha([](int c) { return AutorizaSenhaFuncao(c); }), b_(b) {}

// True once the deletion is committed. The object is local, so its locks are free again when this
// returns.
bool ManutencaoNotaSimples::exclusao(const ChaveDocumento& k)
{
    Exclusao e(b_, k);
    return e.executa(autorizaSenha);
}

// Returns what the screen needs to open the document. Empty when the password is refused, the
// document does not exist, the user gives up on a lock, or copying the labour lines fails.
std::optional<AlteracaoNotaSimples> ManutencaoNotaSimples::alteracao(const ChaveDocumento& k, int fatModNf)
{
    garanteTabelas(b_);
    if (!autorizaSenha(77))
        return std::nullopt;
    AlteracaoNotaSimples a;
    a.chave = k;
    const ChaveDocumento companheira{k.filial, k.numNota, 2, k.codClifor, k.dtEntrada};
    // COALESCE turns a NULL discount into 0, so an invalid result can only mean there is no
    // companion. A companion with no discount still marks the discount as belonging to the labour.
    const QVariant descontoMO =
        b_.escalar(QStringLiteral("SELECT COALESCE(VLR_DESCON, 0) FROM Notas") + OndeDocumentoNota, valoresChaveNota(b_, companheira));
    if (descontoMO.isValid()) {
        a.descontoNaMaoDeObra = true;
        a.desconto = Moeda::deDouble(descontoMO.toDouble());
    }
    bool achou = false;
    QString prazo;
    ConsultaLinhas(b_, QStringLiteral("SELECT COALESCE(VLR_DESCON, 0), COALESCE(TRANSF_ICMS, 0), Prazo FROM Notas") + OndeDocumentoNota,
                   valoresChaveNota(b_, k), [&](const LinhaConsulta& q) {
                       achou = true;
                       const Moeda desconto = Moeda::deDouble(q.real(0));
                       // The document's own discount wins over the companion's. With 5.00 on the
                       // companion and 0 here, the result is 5.00 on the labour; with 3.00 here,
                       // it is 3.00 and not on the labour.
                       if (desconto != Moeda()) {
                           a.descontoNaMaoDeObra = false;
                           a.desconto = desconto;
                       }
                       if (q.real(1) != 0)
                           a.transferencia = QString::number(q.real(1));
                       prazo = q.texto(2);
                   });
    if (!achou) {
        dialogos().avisa(NotaNaoCadastrada);
        return std::nullopt;
    }
    // A document another station is entering or altering is asked about
    // before anything of it is written; giving up writes nothing.
    Travas travas(b_);
    if (!travaPerguntando(b_, QStringLiteral("Notas"), textoCabecalhoNota(k), travas.dono))
        return std::nullopt;

    // A summary companion holds one line standing for all the labour,
    // which stays on the goods document: only an itemized one gives its
    // lines back.
    if (companheiraDetalhada(fatModNf)) {
        // One list drives the SELECT, the UPDATE and the INSERT, so their columns and values stay
        // in step. A column added here reaches all three.
        static const QStringList campos{
            QStringLiteral("Cod_Reduz"),  QStringLiteral("DESCR_PROD"), QStringLiteral("Parametro"),  QStringLiteral("Cod_Deposi"),
            QStringLiteral("ANO_MES"),    QStringLiteral("QUANTIDADE"), QStringLiteral("Cod_Vend1"),  QStringLiteral("Cod_Vend2"),
            QStringLiteral("Per_Comis1"), QStringLiteral("Per_Comis2"), QStringLiteral("Unid_Pad"),   QStringLiteral("VLR_DESCIT"),
            QStringLiteral("DESCIT_PV"),  QStringLiteral("PRECO_UNIT"), QStringLiteral("Qt_Volumes")};
        std::vector<std::pair<int, QVariantList>> linhas;
        ConsultaLinhas(b_,
                       QStringLiteral("SELECT Num_Item, ") + campos.join(QStringLiteral(", ")) + QStringLiteral(" FROM Notai") +
                           OndeDocumentoNota + QStringLiteral(" ORDER BY Num_Item"),
                       valoresChaveNota(b_, companheira), [&](const LinhaConsulta& q) {
                           QVariantList v;
                           // Column 0 of the read is the item number, so the listed fields start
                           // at column 1.
                           for (int i = 0; i < campos.size(); ++i)
                               v << q.valor(i + 1);
                           linhas.push_back({int(q.inteiro(0)), v});
                       });
        if (!linhas.empty()) {
            // The lines go back to the document of type 1 with 1000 added to the item number: item
            // 3 of the companion becomes 1003. All these lines are locked before the transaction
            // opens, so no question is asked inside it.
            const ChaveDocumento bens{k.filial, k.numNota, 1, k.codClifor, k.dtEntrada};
            for (const auto& [n, v] : linhas)
                if (!travaPerguntando(b_, QStringLiteral("Notai"), bens.textoItem(n + 1000), travas.dono))
                    return std::nullopt;
            QStringList sets;
            for (const QString& c : campos)
                sets << c + QStringLiteral(" = ?");
            QStringList marcas(campos.size(), QStringLiteral("?"));
            try {
                Transacao tr(b_);
                for (const auto& [n, v] : linhas) {
                    const QVariantList chave = valoresChaveNota(b_, bens) << n + 1000;
                    // The values come before the key because SET stands before WHERE. Trying the
                    // UPDATE first lets an alteration be repeated: rows brought back earlier are
                    // overwritten and not inserted twice.
                    const int feitas = b_.executaPreparada(QStringLiteral("UPDATE Notai SET ") + sets.join(QStringLiteral(", ")) +
                                                               OndeDocumentoNota + QStringLiteral(" AND Num_Item = ?"),
                                                           v + chave)
                                           .numRowsAffected();
                    // No such line on the goods document yet. The INSERT names the key columns
                    // first, so here the key precedes the values.
                    if (feitas == 0)
                        b_.executaPreparada(QStringLiteral("INSERT INTO Notai (Filial, Num_Nota, Tipo_Nota, Cod_Clifor, "
                                                           "DT_ENTRADA, Num_Item, ") +
                                                campos.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ") +
                                                marcas.join(QStringLiteral(", ")) + QStringLiteral(")"),
                                            chave + v);
                }
                tr.confirma();
            } catch (const std::exception& e) {
                // The transaction is already undone here, so no labour line was copied, and the
                // alteration does not open.
                dialogos().erro(QString::fromUtf8(e.what()));
                return std::nullopt;
            }
        }
    }

    // Sequence order gives back the lines as the screen's memo had them, one entry per row.
    ConsultaLinhas(b_,
                   QStringLiteral("SELECT OBSERFAT FROM Obserfat WHERE Filial = ? AND Cod_Clifor = ? AND Num_Nota = ? AND "
                                  "DT_ENTRADA = ? AND Seq_Obs > 999 ORDER BY Seq_Obs"),
                   {k.filial, k.codClifor, k.numNota, b_.paraMotor(k.dtEntrada, TipoCampo::Date)},
                   [&](const LinhaConsulta& q) { a.observacoes << q.texto(0); });
    a.dias = diasDoPrazo(prazo);
    return a;
}

} // namespace krav
