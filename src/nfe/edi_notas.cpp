/*
 * Builds a fixed-width text file of one client's invoices in the layout of one of four buyers,
 * then marks the invoices as sent. GeraArquivoEdi reads the headers in number and type order,
 * folds a type-1 header and its type-2 twin into one summary row, and turns each row into lines
 * held in memory until the file is written. Layout A has tables of its own, while the other three
 * buyers share the layout B tables, from which membro takes one column. Values and fields meet
 * only by name, so a query's value names must match those in the tables.
 */
#include "nfe/edi_notas.h"

#include "core/arredondamento.h"
#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "invoicing/gravacao/TFoCadNFRemessa.h"
#include "nfe/duplicatas_exportacao.h"
#include "nfe/marcas_exportacao.h"
#include "nfe/tabelas_nfe.h"
#include "products/tabelas_estoque.h"
#include "products/tabelas_produtos.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <span>
#include <vector>

namespace krav {

namespace {

using F = FormaNumero;

// ---- layout A ---------------------------------------------------------------

using campos_tabela::inteiro;
using campos_tabela::texto;
/// PreencheZerosEsquerda of a number with `d` decimals and a ".".
CampoTabela ponto(int p, int l, const char* v, int d) { return {p, l, v, F::Ponto, d}; }

// Each entry gives a 1-based position, a width and the name of the value; a name that starts with
// an apostrophe is literal text. The fields must touch without gaps and end at the record length:
// the last one starts at 345 and is 19 wide, so it ends at 363. Widening a field means moving all
// those after it and the length.
const TabelaRegistro kA1{363,
                         {texto(1, 1, "'1"), texto(2, 1, "Funcao"), texto(3, 14, "CnpjCliente"), inteiro(17, 7, "Num_Nota"),
                          texto(24, 3, ""), texto(27, 14, "CnpjFilial"), texto(41, 2, "TipoEdi"), texto(43, 8, "Entrada"),
                          texto(51, 14, "CnpjTransp"), texto(65, 3, "Frt_CifFob"), inteiro(68, 5, "Qt_Volume"),
                          ponto(73, 11, "Peso_Brut", 3), ponto(84, 11, "Peso_Liqui", 3), texto(95, 3, "Espec_Volu"),
                          ponto(98, 19, "Bt_Ipi", 6), ponto(117, 19, "Vlr_Ipi", 6), ponto(136, 19, "Bt_Icms", 6),
                          ponto(155, 19, "Vlr_Icms", 6), ponto(174, 19, "Bt_Substit", 6), ponto(193, 19, "Vlr_IcmSub", 6),
                          ponto(212, 19, "Vlr_Prod", 6), ponto(231, 19, "Vlr_Descon", 6), ponto(250, 19, "Vlr_Despesas", 6),
                          ponto(269, 19, "Desp_Financ", 6), ponto(288, 19, "Frete_No", 6), texto(307, 19, "'000000000000.000000"),
                          texto(326, 19, "'000000000000.000000"), ponto(345, 19, "Vlr_Nota", 6)}};
// One per receivable. Parcela is the installment number that parcelaEdi works out, two digits
// wide.
const TabelaRegistro kA2{30, {texto(1, 1, "'2"), inteiro(2, 2, "Parcela"), texto(4, 8, "Vencimento"), ponto(12, 19, "Valor", 6)}};
// One per distinct purchase order of the type-1 items, written ahead of all the item records of
// the note.
const TabelaRegistro kA3{9, {texto(1, 1, "'3"), inteiro(2, 8, "Ord_Compra")}};
// Cfop is not a column of the item query: escreveItens sets it from the note's header, so all
// items of one header carry the same code. Item may also be replaced there, when the items of the
// type-2 twin are numbered on.
const TabelaRegistro kA4{139,
                         {texto(1, 1, "'4"), inteiro(2, 3, "Item"), inteiro(5, 5, "Cfop"), texto(10, 15, "Nome3"),
                          texto(25, 3, "Unid_Dipi"), ponto(28, 15, "Quantidade", 3), texto(43, 15, "'00000000000.000"),
                          ponto(58, 19, "Preco_Unit", 6), ponto(77, 10, "PER_IPI_S", 6), ponto(87, 10, "Aliq_Icms", 6),
                          texto(97, 10, "'000.000000"), ponto(107, 10, "Aliquota", 6), texto(117, 10, "'000.000000"),
                          texto(127, 13, "Referencia")}};
// Follows the item record it belongs to, one for each NFREMESSA row of that item.
const TabelaRegistro kA5{24, {texto(1, 1, "'5"), texto(2, 14, "CnpjCliente"), inteiro(16, 6, "Nf_Remessa"), texto(22, 3, "Serie")}};

// ---- layout B: one table, a column of positions per member --------------------

struct PosB {
    // Position, width and decimals of one field for one buyer. Decimals default to 2, which suits
    // the money fields, so only quantities, unit prices and rates spell out the third number.
    int p = 0, l = 0, d = 2;
};
// One field across the three buyers of layout B. The order of m is the order indiceMembro returns,
// and a change to one must be made in the other.
struct LinhaB {
    const char* valor;
    F forma;
    std::array<PosB, 3> m; ///< Bison, Paqueta, West Coast; width 0 = absent
};
// Short names that keep the rows below readable as a table.
constexpr F T = F::Texto, I = F::Inteiro, V = F::Implicito;
// Marks a field that a buyer's record does not have; membro drops it because its width is 0.
constexpr PosB X{};

// The columns drift apart for two reasons. West Coast has a 6-digit note number instead of 7, so
// its later fields start one position earlier than Bison's. Paqueta lacks the 14 zeros at position
// 40, so from Entrada on it stands 14 positions earlier (54 becomes 40), and it adds four fields
// at the end, which bring it to 310.
const LinhaB kBC[] = {
    {"'C", T, {{{1, 1}, {1, 1}, {1, 1}}}},
    {"Num_Nota", I, {{{2, 7}, {2, 7}, {2, 6}}}},
    {"", T, {{{9, 3}, {9, 3}, {8, 3}}}},
    {"CnpjFilial", T, {{{12, 14}, {12, 14}, {11, 14}}}},
    {"CnpjCliente", T, {{{26, 14}, {26, 14}, {25, 14}}}},
    {"'00000000000000", T, {{{40, 14}, X, {39, 14}}}},
    {"Entrada", T, {{{54, 8}, {40, 8}, {53, 8}}}},
    {"TipoEdi1", T, {{{62, 1}, {48, 1}, {61, 1}}}},
    {"Cfop1", I, {{{63, 4}, {49, 4}, {62, 4}}}},
    {"Cfop2", I, {{{67, 4}, {53, 4}, {66, 4}}}},
    {"Vlr_Icms", V, {{{71, 12}, {57, 12}, {70, 12}}}},
    {"Bt_Icms", V, {{{83, 12}, {69, 12}, {82, 12}}}},
    {"Bi_Icms", V, {{{95, 12}, {81, 12}, {94, 12}}}},
    {"Bo_Icms", V, {{{107, 12}, {93, 12}, {106, 12}}}},
    {"'000000000000", T, {{{119, 12}, {105, 12}, {118, 12}}}},
    {"Vlr_Ipi", V, {{{131, 12}, {117, 12}, {130, 12}}}},
    {"Bt_Ipi", V, {{{143, 12}, {129, 12}, {142, 12}}}},
    {"Bi_Ipi", V, {{{155, 12}, {141, 12}, {154, 12}}}},
    {"Bo_Ipi", V, {{{167, 12}, {153, 12}, {166, 12}}}},
    {"Frete_No", V, {{{179, 12}, {165, 12}, {178, 12}}}},
    {"'000000000000", T, {{{191, 12}, {177, 12}, {190, 12}}}},
    {"CnpjTransp", T, {{{203, 14}, {189, 14}, {202, 14}}}},
    {"Vlr_Despesas", V, {{{217, 12}, {203, 12}, {216, 12}}}},
    {"Vlr_Issqn", V, {{{229, 12}, {215, 12}, {228, 12}}}},
    {"Vlr_Prod", V, {{{241, 12}, {227, 12}, {240, 12}}}},
    {"Vlr_Nota", V, {{{253, 12}, {239, 12}, {252, 12}}}},
    {"Vlr_Fatura", V, {{{265, 12}, {251, 12}, {264, 12}}}},
    {"", T, {{{277, 7}, {263, 7}, {276, 7}}}},
    {"'000000000000", T, {{X, {270, 12}, X}}},
    {"'000000000000", T, {{X, {282, 12}, X}}},
    {"Vlr_Descon", V, {{X, {294, 12}, X}}},
    {"Tr_Codigo", I, {{X, {306, 5}, X}}},
};

// Widths and decimals differ here as well as positions: the quantity has 3 decimals for Bison and
// 4 for the others, and the ICMS rate has 3 for Paqueta and 2 for the others. West Coast starts
// one position early, catches up with Bison at 75 because its Plano is 7 wide, and falls one
// behind again after its 4-digit IPI rate.
const LinhaB kBI[] = {
    {"'I", T, {{{1, 1}, {1, 1}, {1, 1}}}},
    {"Num_Nota", I, {{{2, 7}, {2, 7}, {2, 6}}}},
    {"", T, {{{9, 3}, {9, 3}, {8, 3}}}},
    {"CnpjFilial", T, {{{12, 14}, {12, 14}, {11, 14}}}},
    {"Item", I, {{{26, 2}, {26, 2}, {25, 2}}}},
    {"ProdutoCliente", T, {{{28, 15}, {28, 15}, {27, 15}}}},
    {"OrdCompCli", T, {{{43, 10}, {43, 10}, {42, 10}}}},
    {"Quantidade", V, {{{53, 9, 3}, {53, 10, 4}, {52, 9, 4}}}},
    {"Unid_Pad", T, {{{62, 3}, {63, 3}, {61, 3}}}},
    {"Fabrica", T, {{{65, 4}, {66, 4}, {64, 4}}}},
    {"Plano", T, {{{69, 6}, {70, 6}, {68, 7}}}},
    {"Preco_Unit", V, {{{75, 12, 4}, {76, 14, 4}, {75, 12, 4}}}},
    {"'00", T, {{X, {90, 2}, X}}},
    {"Vlr_Ipi", V, {{{87, 12}, {92, 12}, {87, 12}}}},
    {"Aliq_Icms", V, {{{99, 4, 2}, {104, 5, 3}, {99, 4, 2}}}},
    {"Sit23", T, {{{103, 2}, {109, 2}, {103, 2}}}},
    {"AliquotaIpi", V, {{{105, 5, 3}, {111, 5, 3}, {105, 4, 2}}}},
    {"TI", T, {{{110, 1}, {116, 1}, {109, 1}}}},
    {"'N", T, {{{111, 1}, {117, 1}, {110, 1}}}},
    {"'000000", T, {{{112, 6}, {118, 6}, {111, 6}}}},
    {"", T, {{{118, 3}, {124, 3}, {117, 3}}}},
    {"", T, {{{121, 15}, {127, 15}, {120, 15}}}},
    {"'000000000000", T, {{{136, 12}, {142, 12}, {135, 12}}}},
    {"CfopItem", I, {{{148, 4}, {154, 4}, {147, 4}}}},
    {"'V", T, {{{152, 1}, {158, 1}, {151, 1}}}},
    {"'000000000", T, {{{153, 9}, {159, 9}, {152, 9}}}},
    {"'000000000000000000000000000000000000", T, {{{162, 36}, {168, 36}, {161, 36}}}},
    {"", T, {{{198, 86}, {204, 86}, {197, 86}}}},
    {"Cod_Reduz", I, {{X, {290, 6}, X}}},
    {"", T, {{X, {296, 14}, X}}},
    {"'000000000000000000000000", T, {{X, {310, 24}, X}}},
    {"", T, {{X, {334, 33}, X}}},
    {"Clas_Fisc", T, {{X, {367, 10}, X}}},
    {"", T, {{X, {377, 10}, X}}},
    {"'00000000", T, {{X, {387, 8}, X}}},
    {"Bt_Ipi", V, {{X, {395, 12}, X}}},
};

// One record per receivable (Bison, Paqueta); West Coast has its own below.
const LinhaB kBV[] = {
    {"'V", T, {{{1, 1}, {1, 1}, X}}},
    {"Num_Nota", I, {{{2, 7}, {2, 7}, X}}},
    {"", T, {{{9, 3}, {9, 3}, X}}},
    {"CnpjFilial", T, {{{12, 14}, {12, 14}, X}}},
    {"Quantas", I, {{X, {26, 2}, X}}},
    {"Duplicata", T, {{{26, 10}, {28, 10}, X}}},
    {"Valor", V, {{{36, 12}, {38, 12}, X}}},
    {"Vencimento", T, {{{48, 8}, {50, 8}, X}}},
    {"'000000000000", T, {{X, {58, 12}, X}}},
    {"'00000000", T, {{X, {70, 8}, X}}},
    {"", T, {{{56, 76}, {78, 76}, X}}},
};

// Makes the record table of one buyer from a shared table: k picks the column, and comprimento is
// the full record length, which the caller must keep equal to the end of the last field.
template <size_t N>
TabelaRegistro membro(const LinhaB (&linhas)[N], int k, int comprimento)
{
    // Starts with the length alone; the fields are added from the rows that have a width for this
    // buyer.
    TabelaRegistro t{comprimento, {}};
    for (const LinhaB& l : linhas)
        if (l.m[k].l > 0)
            t.campos.push_back({l.m[k].p, l.m[k].l, l.valor, l.forma, l.m[k].d});
    // Puts the fields in record order whatever the order of the rows, so a new row may be added
    // anywhere in the shared table.
    std::sort(t.campos.begin(), t.campos.end(), [](const CampoTabela& a, const CampoTabela& b) { return a.posicao < b.posicao; });
    return t;
}

// The number of receivable groups that fit in the single West Coast "V" record; the names in
// vWestCoast and the loop that fills the values both follow it.
constexpr int kGruposWestCoast = 6;

// West Coast takes its receivables side by side in one record instead of one record each, so kBV
// cannot describe it. The value names carry the group number, 1 to 6, and GeraArquivoEdi builds
// the same names when it fills them.
TabelaRegistro vWestCoast()
{
    static const char* const nomes[kGruposWestCoast][3] = {
        {"Duplicata1", "Valor1", "Vencimento1"}, {"Duplicata2", "Valor2", "Vencimento2"},
        {"Duplicata3", "Valor3", "Vencimento3"}, {"Duplicata4", "Valor4", "Vencimento4"},
        {"Duplicata5", "Valor5", "Vencimento5"}, {"Duplicata6", "Valor6", "Vencimento6"}};
    TabelaRegistro t{280, {texto(1, 1, "'V"), inteiro(2, 6, "Num_Nota"), texto(8, 3, ""), texto(11, 14, "CnpjFilial")}};
    for (int g = 0; g < kGruposWestCoast; ++g) {
        // A group takes 30 positions: 10 for the number, 12 for the value and 8 for the due date.
        // The first starts at 25 and the sixth at 25 + 30 * 5 = 175, ending at 204.
        const int p = 25 + 30 * g;
        t.campos.push_back(texto(p, 10, nomes[g][0]));
        t.campos.push_back({p + 10, 12, nomes[g][1], F::Implicito, 2});
        t.campos.push_back(texto(p + 22, 8, nomes[g][2]));
    }
    // Starts right after the sixth group and runs to the end of the record: 205 + 76 - 1 = 280.
    // With another number of groups, this position and the record length must change too.
    t.campos.push_back(texto(205, 76, ""));
    return t;
}

// Meant for the three layout B buyers only: any destination other than Bison and Paqueta gives
// column 2, Azaleia included.
int indiceMembro(DestinoEdi d)
{
    return d == DestinoEdi::Bison ? 0 : d == DestinoEdi::Paqueta ? 1 : 2;
}

// ---- the run -------------------------------------------------------------------

/// Client and carrier CNPJ of these layouts: right-aligned in 14 when it has
/// 12 characters or more, otherwise 14 zeros.
QString cnpjA(const QString& cgc)
{
    // Trimmed before the length is measured, so padding from the database does not make a short
    // number look long enough.
    const QString c = cgc.trimmed();
    if (c.size() < 12)
        return QStringLiteral("00000000000000");
    // Cut before it is aligned, because rightJustified does not shorten a longer text. A
    // 12-character number comes out with two spaces in front.
    return c.left(14).rightJustified(14, u' ');
}

// 5 March 2024 becomes "20240305". An invalid date gives an empty text, as QDate::toString does.
QString aaaammdd(const QDate& d)
{
    return d.toString(QStringLiteral("yyyyMMdd"));
}

// The sums of a number's headers, by column.
const char* const kSomas[] = {"Bt_Ipi",   "Vlr_Ipi",   "Bt_Icms",  "Vlr_Icms", "Bt_Substit", "Vlr_IcmSub", "Vlr_Descon",
                              "Desp_Financ", "Frete_No", "Vlr_Nota", "Vlr_Issqn", "Vlr_Prod",   "Vlr_Despesas"};
// The order of kSomas is a contract with the header query: sum i is read from column 17 + i. Index
// 9 is Vlr_Nota, which fechaSomas tests by number, so a column inserted before it must move that
// index as well.
constexpr int kNumSomas = int(std::size(kSomas));

// One header row as read. natOper and vlrNota are kept apart from copiados because their place in
// the summary depends on whether the header is type 1 or type 2.
struct Cabecalho {
    ChaveNotaExportada chave;
    int natOper = 0;
    QString tipoEdiNota;
    double vlrNota = 0;
    std::array<double, kNumSomas> somas{};
    ValoresRegistro copiados;
};

// One invoice number of the file: the values of its header record and the key of its type-1
// header, from which the items, the twin and the receivables are looked up later.
struct Resumo {
    ValoresRegistro v;
    ChaveNotaExportada chave;
};

// numItem keeps the number stored in the database even when the "Item" value in v is changed for
// output; the NFREMESSA rows are matched by it.
struct ItemEdi {
    int numItem = 0;
    qint64 ordCompra = 0;
    ValoresRegistro v;
};

} // namespace

// The table definitions are registered first, because garanteTabela is then asked for tables by
// name alone. GeraArquivoEdi calls this ahead of its first query.
void garanteTabelasEdi(Banco& b)
{
    registraTabelasNfe();
    registraTabelasProdutos();
    registraTabelasEstoque();
    registraTabelasRemessa();
    for (const char* t : {"PREDIUN5", "HISTEST", "Transpor", "Pdcpi", "NFREMESSA", "Aliqbase", "Estproma", "Duplicat"})
        b.garanteTabela(QString::fromLatin1(t));
}

// The prefix is picked by the numeric value of the destination, so the list must keep the order of
// the enum. Note 1234 gives "001234" after the prefix; a number of more than 6 digits is kept
// whole and makes the name longer.
QString nomeArquivoEdi(DestinoEdi destino, int notaInicial)
{
    static const char* const prefixos[] = {"AZ", "BZ", "PQ", "WC"};
    return QLatin1String(prefixos[int(destino)]) + QString::number(notaInicial).rightJustified(6, u'0') +
           QStringLiteral(".TXT");
}

// Works out the installment from the letter after the 7-character number. With letras "ABCDE",
// "1234567-B" has the suffix "-B", found at index 1, which gives installment 2; upper and lower
// case count the same. Without a separator and a letter, or with a letter that is not in letras,
// the caller's ordem is the answer.
int parcelaEdi(const QString& duplicata, const QString& letras, int ordem)
{
    // For a number of 7 characters or fewer this is empty, and the size test below keeps sufixo[0]
    // and sufixo[1] from being read out of range.
    const QString sufixo = duplicata.mid(7, 2);
    if (sufixo.size() == 2 && (sufixo[0] == u'-' || sufixo[0] == u'/') && sufixo[1].isLetter()) {
        const qsizetype i = letras.indexOf(sufixo[1], 0, Qt::CaseInsensitive);
        if (i >= 0)
            return int(i) + 1;
    }
    return ordem;
}

// Any character other than '1' to '4' gives the table of record 5.
const TabelaRegistro& tabelaEdiAzaleia(char registro)
{
    switch (registro) {
    case '1':
        return kA1;
    case '2':
        return kA2;
    case '3':
        return kA3;
    case '4':
        return kA4;
    default:
        return kA5;
    }
}

// The tables are built on the first call and kept, so the references returned stay valid for the
// rest of the program. Each length is the end of that buyer's last field: Paqueta's item record
// ends at 395 + 12 - 1 = 406. Any character other than 'C' and 'I' gives the receivable table.
const TabelaRegistro& tabelaEdiB(DestinoEdi destino, char registro)
{
    static const TabelaRegistro c[3] = {membro(kBC, 0, 283), membro(kBC, 1, 310), membro(kBC, 2, 282)};
    static const TabelaRegistro i[3] = {membro(kBI, 0, 283), membro(kBI, 1, 406), membro(kBI, 2, 282)};
    static const TabelaRegistro v[3] = {membro(kBV, 0, 131), membro(kBV, 1, 153), vWestCoast()};
    const int k = indiceMembro(destino);
    return registro == 'C' ? c[k] : registro == 'I' ? i[k] : v[k];
}

// Runs in a fixed order: ask for the file, read and sum the headers, build the lines, write the
// file, mark the notes. When the clerk gives no file, stops the run or has nothing to send, the
// result comes back empty and no note is marked.
ResultadoEdi GeraArquivoEdi(Banco& b, const OpcoesEdi& o, const AndamentoExportacao& andamento)
{
    ResultadoEdi res;
    const int filial = contexto().FilialAtual;
    garanteTabelasEdi(b);

    // Asked before any note is read. A caller that sets no escolheArquivo is treated like a clerk
    // who declined.
    const std::optional<QString> caminho =
        o.escolheArquivo ? o.escolheArquivo(nomeArquivoEdi(o.destino, o.notaInicial)) : std::nullopt;
    if (!caminho)
        return res;

    // letras holds the branch's installment letters, in order, for parcelaEdi. Both texts stay
    // empty when the branch has no row.
    QString cgcFilial, letras;
    ConsultaLinhas(b, QStringLiteral("SELECT CGC, TIPO_DUPL FROM Filial WHERE Filial = ?"), {filial}, [&](const LinhaConsulta& l) {
        cgcFilial = l.texto(0);
        letras = l.texto(1).trimmed();
    });
    // Read once, since the whole run is for one client. A CGC that is blank or under 12 characters
    // becomes 14 zeros.
    const QString cnpjCliente =
        cnpjA(ConsultaValor(b, QStringLiteral("SELECT CGC FROM Clifor WHERE Cod_Clifor = ?"), {o.cliente}).toString());
    // The same text serves twice: as the Funcao field of record 1 and as the value stored in
    // TIPO_EDI when the notes are marked.
    const QString funcao = QString::number(int(o.funcao));

    // The headers of the selection, in number and type order. The client's
    // month is what the index serves (Filial, Cod_Clifor, DT_ENTRADA): the
    // note range is only a filter ("+"), or the primary key's number range
    // would walk every note of the branch when the range is left wide.
    std::vector<Cabecalho> cabecalhos;
    // The summing below depends on the ORDER BY: the headers of a number must come together, with
    // type 1 ahead of type 2. The left joins keep notes that have no carrier or no HISTEST row.
    // Two columns are called TIPO_EDI: the note's own (13) is the sent mark, while HISTEST's (15)
    // is the type written in the record. A new column must go at the end, or the indexes read
    // below shift.
    ConsultaLinhas(
        b,
        QStringLiteral("SELECT n.Num_Nota, n.Tipo_Nota, n.Cod_Clifor, n.DT_ENTRADA, n.SERIE, n.Est_Hist, n.Tr_Codigo, "
                       "n.QT_VOLUME, n.PESO_BRUT, n.PESO_LIQUI, n.ESPEC_VOLU, n.FRT_CIFFOB, n.Nat_Oper, n.TIPO_EDI, "
                       "t.TR_CGC, h.TIPO_EDI, n.VLR_NOTA, "
                       "n.BT_IPI, n.VLR_IPI, n.BT_ICMS, n.VLR_ICMS, n.BT_SUBSTIT, n.VLR_ICMSUB, n.VLR_DESCON, "
                       "n.DESP_FINANC, n.FRETE_NO, n.VLR_NOTA, n.VLR_ISSQN, "
                       "COALESCE(n.BT_ICMS, 0) + COALESCE(n.BI_ICMS, 0) + COALESCE(n.BO_ICMS, 0), "
                       "COALESCE(n.DESPES_ISE, 0) + COALESCE(n.DESPES_TRI, 0) "
                       "FROM Notas n LEFT JOIN Transpor t ON t.Tr_Codigo = n.Tr_Codigo "
                       "LEFT JOIN HISTEST h ON h.Est_Hist = n.Est_Hist "
                       "WHERE n.Filial = ? AND n.Tipo_Nota < 3 AND n.Nat_Oper <> 0 AND n.DT_ENTRADA >= ? "
                       "AND n.DT_ENTRADA <= ? AND n.Cod_Clifor = ? AND +n.Num_Nota >= ? AND +n.Num_Nota <= ? "
                       "AND TRIM(COALESCE(n.SERIE, '')) NOT IN ('CUP', '') "
                       "ORDER BY n.Num_Nota, n.Tipo_Nota"),
        {filial, o.inicio, o.fim, o.cliente, o.notaInicial, o.notaFinal}, [&](const LinhaConsulta& l) {
            Cabecalho c;
            c.chave = {int(l.inteiro(0)), int(l.inteiro(1)), int(l.inteiro(2)), l.data(3)};
            c.natOper = int(l.inteiro(12));
            c.tipoEdiNota = l.texto(13);
            c.vlrNota = l.real(16);
            for (int i = 0; i < kNumSomas; ++i)
                c.somas[i] = l.real(17 + i);
            const QString tipoEdi = l.texto(15);
            // Holds the values of both layouts under the names their tables use; a record takes
            // those it has a field for. TipoEdi and TipoEdi1 are one value in two widths, two
            // positions in layout A and one in layout B.
            c.copiados = {{QStringLiteral("Num_Nota"), c.chave.numero},
                          {QStringLiteral("Entrada"), aaaammdd(c.chave.entrada)},
                          {QStringLiteral("Serie"), l.texto(4)},
                          {QStringLiteral("Tr_Codigo"), l.inteiro(6)},
                          {QStringLiteral("Qt_Volume"), l.real(7)},
                          {QStringLiteral("Peso_Brut"), ArredondaAbnt(4, l.real(8))},
                          {QStringLiteral("Peso_Liqui"), ArredondaAbnt(4, l.real(9))},
                          {QStringLiteral("Espec_Volu"), l.texto(10).left(3)},
                          {QStringLiteral("Frt_CifFob"), l.inteiro(11) == 1 ? QStringLiteral("CIF") : QStringLiteral("FOB")},
                          {QStringLiteral("TipoEdi"), tipoEdi},
                          {QStringLiteral("TipoEdi1"), tipoEdi.left(1)},
                          {QStringLiteral("CnpjTransp"), cnpjA(l.texto(14))},
                          {QStringLiteral("CnpjCliente"), cnpjCliente},
                          {QStringLiteral("CnpjFilial"), cgcFilial},
                          {QStringLiteral("Funcao"), funcao}};
            cabecalhos.push_back(std::move(c));
        });

    // The summary rows: one per number, from its type-1 header, with the sums
    // of the headers taken. A type-2 header without a taken type-1 header
    // has no row and is left out.
    std::vector<Resumo> resumos;
    // Starts at -1 so that the first header opens a group of its own.
    int numeroSomado = -1;
    bool comLinha = false;
    std::array<double, kNumSomas> somas{};
    // Puts the sums of the finished number into its row. It does nothing when the number has no
    // row, or when the note total is zero or less; the row then keeps the zeros it was created
    // with.
    const auto fechaSomas = [&] {
        if (!comLinha || somas[9] <= 0)
            return;
        for (int i = 0; i < kNumSomas; ++i)
            resumos.back().v.insert(QLatin1String(kSomas[i]), somas[i]);
    };
    for (const Cabecalho& c : cabecalhos) {
        // When passo returns false the run ends here, with no file and no marks.
        if (!andamento.passo(QStringLiteral("Nota: %1").arg(c.chave.numero)))
            return res;
        // A non-blank TIPO_EDI means the note went out in an earlier run, since the marking at the
        // end stores the function code there.
        const bool enviada = !c.tipoEdiNota.trimmed().isEmpty();
        // An inclusion asks before it repeats a note already sent. A declined header is skipped
        // before the group logic, so it opens no row and adds nothing to the sums.
        if (o.funcao == FuncaoEdi::Inclusao && enviada &&
            dialogos().confirma(QStringLiteral("Registro EDI desta nota fiscal ja foi gerado. %1 Regravar ?").arg(c.chave.numero)) !=
                Botao::Sim)
            continue;
        // The opposite case: the other functions refer to something already sent, so a note
        // without the mark needs the clerk's consent.
        if (o.funcao != FuncaoEdi::Inclusao && !enviada &&
            dialogos().caixa(QStringLiteral("Registro EDI desta nota fiscal nao foi gerado. %1 Regravar ?").arg(c.chave.numero),
                             QString(), Botao::Sim | Botao::Nao, TipoMensagem::Erro) != Botao::Sim)
            continue;
        // A new number begins. The previous sums must be stored before comLinha and somas are
        // cleared, because fechaSomas reads both.
        if (c.chave.numero != numeroSomado) {
            fechaSomas();
            numeroSomado = c.chave.numero;
            comLinha = false;
            somas = {};
        }
        if (c.chave.tipo == 1) {
            Resumo r{c.copiados, c.chave};
            // Cfop2 stays 0 unless a type-2 header of the same number follows.
            r.v.insert(QStringLiteral("Cfop1"), c.natOper);
            r.v.insert(QStringLiteral("Cfop2"), 0);
            r.v.insert(QStringLiteral("Vlr_Fatura"), c.vlrNota);
            // Set in advance, so that the record has a value for each sum even when fechaSomas
            // stores none.
            for (const char* z : kSomas)
                r.v.insert(QLatin1String(z), 0.0);
            for (const char* z : {"Bi_Ipi", "Bo_Ipi", "Bi_Icms", "Bo_Icms"})
                r.v.insert(QLatin1String(z), 0.0);
            resumos.push_back(std::move(r));
            comLinha = true;
        } else if (comLinha) {
            // The row already exists, so the twin only supplies its own operation code and invoice
            // value. With 100.00 in type 1 and 50.00 in type 2, Vlr_Fatura becomes 50.00 while the
            // summed Vlr_Nota becomes 150.00.
            resumos.back().v.insert(QStringLiteral("Cfop2"), c.natOper);
            resumos.back().v.insert(QStringLiteral("Vlr_Fatura"), c.vlrNota);
        } else {
            continue;
        }
        for (int i = 0; i < kNumSomas; ++i)
            somas[i] += c.somas[i];
    }
    // The loop closes a number only when the next one appears, so the last number is closed here.
    fechaSomas();
    if (resumos.empty()) {
        // Said, so that an empty selection is never taken for a file
        // written (and an older file of the same name stays as it was).
        dialogos().mostra(QStringLiteral("Nenhuma nota fiscal a enviar no período e na faixa de notas: nenhum arquivo foi gravado."));
        return res;
    }
    if (o.marco)
        o.marco("resumos");

    // The records of every note, built before the file is opened.
    const bool azaleia = o.destino == DestinoEdi::Azaleia;
    // The item columns each layout writes, read into the values of its
    // record by name; the query reads no other column.
    struct ColunaItem {
        // Put into the SELECT as it stands, so it may be a column or a whole subquery; i, e and p
        // are the aliases of the FROM clause built below.
        const char* sql;
        const char* nome;
        char tipo; ///< 'i' whole number, 'r' real, 't' text
    };
    // The rate comes from a subquery limited to one row, the lowest REGIAOFISC, so a product with
    // several Aliqbase rows does not repeat the item.
    static const ColunaItem kItensA[] = {
        {"i.QUANTIDADE", "Quantidade", 'r'}, {"i.PRECO_UNIT", "Preco_Unit", 'r'}, {"i.ALIQ_ICMS", "Aliq_Icms", 'r'},
        {"e.NOME3", "Nome3", 't'},           {"e.UNID_DIPI", "Unid_Dipi", 't'},   {"e.PER_IPI_S", "PER_IPI_S", 'r'},
        {"e.REFERENCIA", "Referencia", 't'},
        {"(SELECT a.ALIQUOTA FROM Aliqbase a WHERE a.Filial = i.Filial AND a.Cod_Reduz = i.Cod_Reduz "
         "ORDER BY a.REGIAOFISC LIMIT 1)",
         "Aliquota", 'r'}};
    // Fabrica and Plano come from the purchase order line the item refers to, found by order
    // number, client and sequence; LIMIT 1 keeps each to a single value. SIT_TRIBUT has no field
    // of its own and is read only to derive Sit23.
    static const ColunaItem kItensB[] = {
        {"i.Cod_Reduz", "Cod_Reduz", 'i'},   {"i.QUANTIDADE", "Quantidade", 'r'}, {"i.PRECO_UNIT", "Preco_Unit", 'r'},
        {"i.ALIQ_ICMS", "Aliq_Icms", 'r'},   {"i.AliquotaIPI", "AliquotaIpi", 'r'}, {"i.VLR_IPI", "Vlr_Ipi", 'r'},
        {"i.BT_IPI", "Bt_Ipi", 'r'},         {"i.SIT_TRIBUT", "SIT_TRIBUT", 't'}, {"i.Unid_Pad", "Unid_Pad", 't'},
        {"i.Nat_Oper", "CfopItem", 'i'},     {"i.ORDCOMPCLI", "OrdCompCli", 't'}, {"e.CLAS_FISC", "Clas_Fisc", 't'},
        {"p.Produto", "ProdutoCliente", 't'},
        {"(SELECT d.Fabrica FROM Pdcpi d WHERE d.Filial = i.Filial AND d.SISTEMA = '0' AND d.Num_Pdcp = i.Ord_Compra "
         "AND d.Cod_Clifor = i.Cod_Clifor AND d.Sequencia = i.It_OrdComp LIMIT 1)",
         "Fabrica", 't'},
        {"(SELECT d.Plano FROM Pdcpi d WHERE d.Filial = i.Filial AND d.SISTEMA = '0' AND d.Num_Pdcp = i.Ord_Compra "
         "AND d.Cod_Clifor = i.Cod_Clifor AND d.Sequencia = i.It_OrdComp LIMIT 1)",
         "Plano", 't'}};
    // The SQL text and the reading of its rows both walk this one list, which keeps names and
    // column numbers in step.
    const std::span<const ColunaItem> colunasItem = azaleia ? std::span<const ColunaItem>(kItensA) : std::span<const ColunaItem>(kItensB);
    // These two columns are always first, which is why the listed ones are read from index 2.
    QString itensSql = QStringLiteral("SELECT i.Num_Item, i.Ord_Compra");
    std::vector<QString> nomesItem;
    for (const ColunaItem& c : colunasItem) {
        itensSql += QStringLiteral(", ") + QLatin1String(c.sql);
        nomesItem.push_back(QString::fromLatin1(c.nome));
    }
    itensSql += QStringLiteral(" FROM Notai i LEFT JOIN Estproma e ON e.Filial = i.Filial AND e.Cod_Reduz = i.Cod_Reduz ");
    // Only layout B writes ProdutoCliente, so layout A does without the join; alias p exists only
    // in this case.
    if (!azaleia) // the client's product codes
        itensSql += QStringLiteral("LEFT JOIN PREDIUN5 p ON p.Filial = i.Filial AND p.Cod_Clifor = i.Cod_Clifor "
                                   "AND p.Cod_Reduz = i.Cod_Reduz ");
    itensSql += QStringLiteral("WHERE i.Filial = ? AND i.Num_Nota = ? AND i.Tipo_Nota = ? AND i.Cod_Clifor = ? "
                               "AND i.DT_ENTRADA = ? ORDER BY i.Num_Item");
    // Reads the items of one header in item order. The type is a parameter of its own and is used
    // instead of the one in the key.
    const auto itens = [&](const ChaveNotaExportada& k, int tipo) {
        std::vector<ItemEdi> r;
        ConsultaLinhas(b, itensSql, {filial, k.numero, tipo, k.cliente, k.entrada}, [&](const LinhaConsulta& l) {
            ItemEdi it;
            it.numItem = int(l.inteiro(0));
            it.ordCompra = l.inteiro(1);
            // Room for the values set later (CFOP, renumbering, the note's own).
            it.v = ValoresRegistro{{{QStringLiteral("Item"), it.numItem}}, colunasItem.size() + 4};
            for (size_t c = 0; c < colunasItem.size(); ++c) {
                const ColunaItem& col = colunasItem[c];
                // Skips Num_Item and Ord_Compra, the two fixed columns at the front.
                const int i = int(c) + 2;
                it.v.insert(nomesItem[c], col.tipo == 'i'   ? QVariant(l.inteiro(i))
                                                     : col.tipo == 'r' ? QVariant(l.real(i))
                                                                       : QVariant(l.texto(i)));
            }
            if (!azaleia) {
                const double vlrIpi = it.v.value(u"Vlr_Ipi").toDouble();
                // Takes the second and third characters: "060" gives "60". The padding to 3 makes
                // sure there are two characters even for a shorter code, as "0" gives two spaces.
                it.v.insert(QStringLiteral("Sit23"), it.v.value(u"SIT_TRIBUT").toString().leftJustified(3, u' ').mid(1, 2));
                // "T" when the item has an IPI value above zero, "I" otherwise.
                it.v.insert(QStringLiteral("TI"), vlrIpi > 0 ? QStringLiteral("T") : QStringLiteral("I"));
            }
            r.push_back(std::move(it));
        });
        return r;
    };
    // Gives the NFREMESSA rows of one header, each paired with its item number, so one query
    // serves all the items of the note.
    const auto remessas = [&](const ChaveNotaExportada& k, int tipo) {
        std::vector<std::pair<int, ValoresRegistro>> r;
        ConsultaLinhas(b,
                       QStringLiteral("SELECT Num_Item, Nf_Remessa, Serie FROM NFREMESSA WHERE Filial = ? AND Num_Nota = ? "
                                      "AND Tipo_Nota = ? AND Cod_clifor = ? AND Dt_Entrada = ? ORDER BY Num_Item, Item"),
                       {filial, k.numero, tipo, k.cliente, k.entrada}, [&](const LinhaConsulta& l) {
                           r.push_back({int(l.inteiro(0)), {{QStringLiteral("CnpjCliente"), cnpjCliente},
                                                            {QStringLiteral("Nf_Remessa"), l.inteiro(1)},
                                                            {QStringLiteral("Serie"), l.texto(2)}}});
                       });
        return r;
    };

    // The period's receivables, read once (an exclusion in layout A sends none).
    std::optional<DuplicatasDoPeriodo> duplicatas;
    if (!resumos.empty() && !(azaleia && o.funcao == FuncaoEdi::Exclusao))
        duplicatas.emplace(b, filial, o.inicio, o.fim, o.cliente);

    QStringList linhas;
    std::vector<ChaveNotaExportada> marcas;
    bool recusada = false;
    // Adds one record to the lines. After the first record that cannot be built it ignores further
    // calls, so the clerk sees one message and not one for each record that follows.
    const auto grava = [&](const TabelaRegistro& t, const ValoresRegistro& v, int numero) {
        if (recusada)
            return;
        QString erro;
        if (const std::optional<QString> l = montaRegistro(t, v, &erro)) {
            linhas << *l;
            return;
        }
        recusada = true;
        dialogos().erro(QStringLiteral("Nota %1: %2\nNenhum arquivo foi gravado.").arg(numero).arg(erro));
    };
    // Takes v by value, so the base values shared by a note's receivables stay unchanged from one
    // record to the next.
    const auto comNota = [](ValoresRegistro v, const ValoresRegistro& mais) {
        v.insert(mais);
        return v;
    };

    for (const Resumo& r : resumos) {
        const ChaveNotaExportada& k = r.chave;
        // The note's type-2 twin, when there is one.
        std::optional<ChaveNotaExportada> k2;
        int cfop2 = 0;
        // Looks for a type-2 header with the same number, client and entry date. k2 stays empty
        // when there is none, and the steps for the twin below are then skipped.
        ConsultaLinhas(b,
                       QStringLiteral("SELECT Nat_Oper FROM Notas WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = 2 "
                                      "AND Cod_Clifor = ? AND DT_ENTRADA = ?"),
                       {filial, k.numero, k.cliente, k.entrada}, [&](const LinhaConsulta& l) {
                           k2 = ChaveNotaExportada{k.numero, 2, k.cliente, k.entrada};
                           cfop2 = int(l.inteiro(0));
                       });
        // Static, so that dups can refer to an empty list when no receivables were read.
        static const std::vector<DuplicataExportada> nenhuma;
        const std::vector<DuplicataExportada>& dups =
            duplicatas ? duplicatas->daNota(k.cliente, k.entrada, k.numero) : nenhuma;

        if (azaleia) {
            grava(kA1, r.v, k.numero);
            if (o.funcao == FuncaoEdi::Exclusao)
                continue;
            // Sorts indexes instead of the receivables, which are still written in the order they
            // were read. The sort is stable, so equal due dates keep that order too.
            std::vector<int> porVencimento(dups.size());
            std::iota(porVencimento.begin(), porVencimento.end(), 0);
            std::stable_sort(porVencimento.begin(), porVencimento.end(),
                             [&](int a, int b2) { return dups[a].vencimento < dups[b2].vencimento; });
            // Turns the sorted list round, to give the rank of each receivable. Due dates of 30
            // June, 30 April and 31 May sort to indexes 1, 2, 0, which makes the ranks 3, 1, 2.
            // parcelaEdi uses the rank when the number carries no known letter.
            std::vector<int> ordem(dups.size());
            for (size_t i = 0; i < porVencimento.size(); ++i)
                ordem[porVencimento[i]] = int(i) + 1;
            for (size_t i = 0; i < dups.size(); ++i)
                grava(kA2, {{QStringLiteral("Parcela"), parcelaEdi(dups[i].numero, letras, ordem[i])},
                            {QStringLiteral("Vencimento"), aaaammdd(dups[i].vencimento)},
                            {QStringLiteral("Valor"), dups[i].valor}},
                      k.numero);
            std::vector<ItemEdi> itens1 = itens(k, 1);
            // The distinct order numbers of the type-1 items, in order of first appearance and at
            // most 50; items without an order are passed over.
            std::vector<qint64> pedidos;
            for (const ItemEdi& it : itens1)
                if (it.ordCompra != 0 && pedidos.size() < 50 &&
                    std::find(pedidos.begin(), pedidos.end(), it.ordCompra) == pedidos.end())
                    pedidos.push_back(it.ordCompra);
            for (qint64 p : pedidos)
                grava(kA3, {{QStringLiteral("Ord_Compra"), p}}, k.numero);
            // The last item number written for this note. It is declared outside the lambda
            // because the twin's items go on from where the type-1 items stopped.
            int ultimo = 0;
            // Writes the items of one header, each followed by its NFREMESSA records. With segue
            // the items are numbered on from ultimo: after type-1 items 1, 2 and 3, the twin's
            // items 1 and 2 go out as 4 and 5. Without it they keep their stored numbers.
            const auto escreveItens = [&](const ChaveNotaExportada& kt, int cfop, std::vector<ItemEdi> lista, bool segue) {
                const auto rem = remessas(kt, kt.tipo);
                for (ItemEdi& it : lista) {
                    ValoresRegistro& v = it.v;
                    v.insert(QStringLiteral("Cfop"), cfop);
                    if (segue) {
                        v.insert(QStringLiteral("Item"), ++ultimo);
                        v.insert(QStringLiteral("Preco_Unit"), ArredondaAbnt(4, v.value(QStringLiteral("Preco_Unit")).toDouble()));
                    } else {
                        ultimo = it.numItem;
                    }
                    grava(kA4, v, k.numero);
                    // Matched by the stored item number, not by the new one in the record, since
                    // NFREMESSA knows only the former.
                    for (const auto& [item, rv] : rem)
                        if (item == it.numItem)
                            grava(kA5, rv, k.numero);
                }
            };
            // Must run before the twin's call, which relies on ultimo. itens1 is moved away here,
            // so the order numbers have to be collected beforehand.
            escreveItens(k, r.v.value(QStringLiteral("Cfop1")).toInt(), std::move(itens1), false);
            marcas.push_back(k);
            if (k2) {
                escreveItens(*k2, cfop2, itens(*k2, 2), true);
                marcas.push_back(*k2);
            }
        } else {
            grava(tabelaEdiB(o.destino, 'C'), r.v, k.numero);
            // Only the type-1 items are written in layout B; the twin shows in the "C" record,
            // through the sums and Cfop2.
            for (ItemEdi& it : itens(k, 1)) {
                // The field has two digits, so item 99 keeps its number and item 100 goes out as
                // 0.
                if (it.numItem >= 100)
                    it.v.insert(QStringLiteral("Item"), 0);
                // The item query does not read these two, which are the same for the whole note.
                it.v.insert(QStringLiteral("Num_Nota"), k.numero);
                it.v.insert(QStringLiteral("CnpjFilial"), cgcFilial);
                grava(tabelaEdiB(o.destino, 'I'), it.v, k.numero);
            }
            // Shared by the receivable records of the note. Quantas has a field only in Paqueta's
            // table.
            const ValoresRegistro base{{QStringLiteral("Num_Nota"), k.numero}, {QStringLiteral("CnpjFilial"), cgcFilial}, {QStringLiteral("Quantas"), int(dups.size())}};
            if (o.destino == DestinoEdi::WestCoast) {
                ValoresRegistro v = base;
                // All six groups are always set, the spare ones with empty texts and a zero value,
                // so the record has its full set of values even for a note without receivables.
                for (int g = 0; g < kGruposWestCoast; ++g) {
                    const bool tem = g < int(dups.size());
                    const QString n = QString::number(g + 1);
                    v.insert(QStringLiteral("Duplicata") + n, tem ? dups[g].numero : QString());
                    v.insert(QStringLiteral("Valor") + n, tem ? dups[g].valor : 0.0);
                    // A receivable due on the entry date itself is written as "88888888" instead
                    // of a date. Only West Coast has this rule; the other two buyers get the plain
                    // date.
                    v.insert(QStringLiteral("Vencimento") + n,
                             !tem ? QString()
                                  : dups[g].vencimento == dups[g].entrada ? QStringLiteral("88888888")
                                                                          : aaaammdd(dups[g].vencimento));
                }
                grava(tabelaEdiB(o.destino, 'V'), v, k.numero);
            } else {
                for (const DuplicataExportada& d : dups)
                    grava(tabelaEdiB(o.destino, 'V'),
                          comNota(base, {{QStringLiteral("Duplicata"), d.numero}, {QStringLiteral("Valor"), d.valor}, {QStringLiteral("Vencimento"), aaaammdd(d.vencimento)}}),
                          k.numero);
            }
            // The twin is marked along with the type-1 header because its amounts are part of the
            // record sent.
            marcas.push_back(k);
            if (k2)
                marcas.push_back(*k2);
        }
        if (recusada)
            return res;
    }

    // The file: written whole and closed, then the marks.
    if (!ArquivoExportacao::gravaTudo(*caminho, linhas))
        return res;
    // Set only after the file was written whole, so a caller can take an empty arquivo to mean
    // that nothing was produced.
    res.arquivo = *caminho;
    // Counts invoice numbers, not headers: a note and its type-2 twin count once here, although
    // both are in the list to mark.
    res.notas = int(resumos.size());
    // Comes last, so that a failed write leaves the notes unmarked and a later inclusion does not
    // ask about them as already sent.
    res.marcadas = MarcaNotasExportadas(b, marcas, QStringLiteral("TIPO_EDI"), funcao, o.marco);
    return res;
}

} // namespace krav
