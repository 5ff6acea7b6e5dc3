#pragma once
// The invoice layout family. Every installation prints its invoices on its
// own pre-printed form; all of them share one engine (this file) and differ
// in a configuration: page size, pre-print dialogs, control codes, item
// rows and page breaks, the closing, the blocks' positions, and small named
// hooks for what one form writes and the others do not. A new form is a
// new configuration, never a copy of the engine.
//
// A run (`FolhaNota`) goes: the dialogs in the configuration's order, the
// engine set up and the output opened, the emission header (at once, or by
// the page header routine when the form runs over several pages), the
// items (items without an ICMS base left out and their quantity carried to
// the next printed one, where the form says so), the blocks after the
// items, the closing blocks on the last page, then the preview or the page
// printed at once. A failed output stops the run; it was told to the user
// by the engine.

#include "core/formato.h"
#include "invoiceprint/entrada_impressao.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace krav {

class MotorImpressao;
class FolhaNota;

/// The ten fiscal-class slots of a document, filled in order of first
/// appearance.
class ClassesFiscais {
public:
    explicit ClassesFiscais(int vagas = 10, QStringList preDefinidas = {})
        : vagas_(vagas), classes_(std::move(preDefinidas))
    {
    }
    /// The class's slot (1-based): the one holding it, else the first free
    /// one, which takes it; 0 when every slot holds another class.
    int posicao(const QString& classe);
    const QStringList& classes() const { return classes_; }

private:
    int vagas_;
    QStringList classes_;
};

struct Posicao {
    int linha = 0, coluna = 0;
};

/// Where the instalments stand: `porLinha` a row from `linha`, at
/// `colunas`, the due date and the value displaced from the column (the
/// value `linhaValor` rows lower).
struct GeometriaParcelas {
    int linha = 0, maximo = 0;
    std::vector<int> colunas;
    int desvioData = 0, desvioValor = 0;
    QString formatoValor = QStringLiteral("%12.2n");
    bool dataCurta = false; ///< "dd/mm/yy"
    bool duplicata = true;  ///< the receivable's number at the column
    int linhaValor = 0;
    /// The first instalment of a row displaces its date and value by these
    /// instead (-1: as the others).
    int desvioDataPrimeira = -1, desvioValorPrimeira = -1;
    /// The due-date texts of kinds "P" and "A".
    QString apresentacao = QStringLiteral("APRESENT"), aVista = QStringLiteral("A VISTA");
};

/// The class legend from its first row: the columns of each row in turn,
/// each class "%2.2d-" + class.
struct GeometriaLegenda {
    std::vector<std::vector<int>> linhas;
};

/// The recipient block: the client's fields and the exit date and time
/// (printed only when their dialog was confirmed); a field at row 0 is not
/// printed.
struct GeometriaDestinatario {
    Posicao nome, codigo, cgc, data, endereco, bairro, cep, dataSaida, cidade, fone, estado, inscEst, horaSaida;
    bool enderecoComNumero = true; ///< trimmed address + "," + number
    bool foneComDdd = false;       ///< trimmed area code + a blank + number
    /// The address with a blank and `Complemento` after the number, cut to
    /// this many characters (0: without it).
    int enderecoComComplemento = 0;
};

/// The carrier block: name, freight payer, plate, plate state, CNPJ; then
/// address, city, state, IE. A carrier named "DESTINATARIO" is the
/// recipient: the driver of the carrier dialog in place of the name, the
/// recipient's address in place of the carrier's.
struct GeometriaTransportadora {
    Posicao nome, frete, placa, ufPlaca, cgc, endereco, cidade, estado, inscEst;
    bool motoristaNoNome = true; ///< "DESTINATARIO": the driver in the name's box
    bool enderecoDestinatario = true; ///< "DESTINATARIO": the recipient's address
    /// "DESTINATARIO": the recipient's own name and CNPJ in their boxes
    /// (written last), in place of the driver and the carrier's CNPJ.
    bool nomeECgcDestinatario = false;
};

/// The volumes line: quantity, species, brand, numbering, gross and net
/// weight.
struct GeometriaVolumes {
    int linha = 0;
    std::array<int, 6> colunas{};
    bool kg = true; ///< the weights followed by " Kg"
    /// A weight that rounds to a whole 0 is left blank.
    bool pesoZeroEmBranco = false;
    /// The quantity as a number in this format (empty: as its text).
    QString formatoQuantidade;
    /// The weights as numbers in this format (empty: as their texts); with
    /// `pesoZeroEmBranco` a zero weight is left blank.
    QString formatoPeso;
};

/// The two operations of a processing document (one with a labour total):
/// the goods returned (items up to 1000) and the processing service (the
/// labour items), each under its heading and closed by its total.
struct GeometriaSecoes {
    int colunaTexto = 10, colunaValor = 105;
    QString bens = QStringLiteral("DEVOLUCAO"); ///< empty: the nature's trimmed description
    QString servicos = QStringLiteral("SERVICO DE BENEFICIAMENTO");
    QString descontoItens = QStringLiteral("VALOR TOTAL DO DESCONTO DOS ITENS:");
    bool descontoNota = true; ///< the labour discount's line after the items' one
    /// The items' discount line (total less bases) after the last section.
    bool descontoDosItens = true;
    QString descontoServicos = QStringLiteral("VALOR TOTAL DO DESCONTO DA NOTA:");
    /// The document's discount (`Vlr_Descon`) under the goods' total, as
    /// "VALOR TOTAL DO DESCONTO DA NOTA:".
    bool descontoNaTroca = false;
    /// The discount labels' column (0: `colunaTexto`).
    int colunaRotuloDesconto = 0;
};

/// The bonus line: "Bonificacao:", the base (the bonus plus the last line's
/// total), "%", the percentage, "=", the bonus, the document's value, at
/// the seven columns.
struct GeometriaBonificacao {
    std::array<int, 7> colunas{};
    QString formatoValor = QStringLiteral("%12.2n"), formatoPercentual = QStringLiteral("%5.2f");
    /// The base is the document's value plus the bonus.
    bool baseDoDocumento = false;
};

/// The fields of an item line.
enum class CampoItem {
    Codigo,              ///< `CodReduz`, "%6.6d" (cut to the width when one is given)
    Referencia,          ///< the product's reference
    ReferenciaAtePonto,  ///< the product's reference up to its first "." (whole without one)
    Descricao,           ///< the description (`LinhaItem::descricao`), then `linhasAbaixo` on the rows below
    NaturezaItem,        ///< the item's own CFOP
    SitTribut,
    Classe,              ///< the class's slot, with a product
    Unidade,             ///< the product's unit, with a product
    UnidadeItem,         ///< the item's unit
    Quantidade,          ///< the quantity (carried quantities included)
    QuantidadeInteira,   ///< the same cut to a whole number
    QuantidadeConvertida, ///< the quantity over the product's divisor
    Unitario,
    Total,
    AliqIcms,            ///< the rate as it is
    AliqIcmsInteira,     ///< cut to a whole number
    AliqIcmsArredondada, ///< rounded half to even
    IpiArredondada,      ///< `Vlr_Ipi` / `Bt_Ipi` x 100 rounded half up (0 without a base)
    IpiTruncada,         ///< the same cut to a whole number
    IpiCalculada,        ///< the same unrounded
    IpiTaxa,             ///< `AliquotaIPI`, else computed to 2 decimals
    IpiTaxaArredondada,  ///< that rounded half to even
    IpiTaxaInteira,      ///< that cut to a whole number
    ValorIpi,
    Carimbo,             ///< the stamp the line enters, when there is one
    MarcaSubstituicao,   ///< "#" for a product under substitution
    MarcaReducao,        ///< "*" for a tax row reducing the base (taxed nature)
    MarcaOrcamento,      ///< "*" for an order item a quote item points at
    ClasseRisco,         ///< the product's dangerous-goods class
    CodigoOnu,           ///< the product's UN number
    ClasseFiscalTexto,   ///< the product's `Clas_Fisc` as it is
    UnidadeLinha,        ///< the unit the line's rule gives (`ValoresLinhaItem::unidade`)
    IpiInteiraOuArredondada, ///< `AliquotaIPI` cut, or when 0 the computed rate rounded half up
};

/// One column of an item line: the field at `coluna`, numbers in
/// `formato`, texts cut to `largura` (0: whole).
struct ColunaItem {
    CampoItem campo;
    int coluna = 0;
    QString formato = {};
    int largura = 0;
    bool soComProduto = false; ///< written only for an item with its product
};

/// The numbers of one item line.
struct ValoresLinhaItem {
    double quantidade = 0, quantidadeConvertida = 0;
    ArgFormato unitario = Moeda();
    Moeda total;
    double aliqIcms = 0;
    QString unidade;
    /// The quantity's and unit price's formats when the rule gives its own.
    QString formatoQuantidade, formatoUnitario;
};

/// The line's total: the price times the converted quantity rounded to
/// cents, or the item's ICMS bases.
enum class RegraTotalItem { PrecoVezesQuantidade, Bases };

/// The item line of a form: its columns, in the order written; the
/// columns after the description go on the row the description ended on.
/// Each printed line adds its total to the section's and its bases to the
/// bases' sums.
struct LinhaItem {
    std::vector<ColunaItem> colunas;
    RegraTotalItem total = RegraTotalItem::PrecoVezesQuantidade;
    /// The line's numbers by a rule of the form's own (none: the standard ones).
    std::function<ValoresLinhaItem(const FolhaNota&, const ItemImpressao&, double quantidade)> valores;
    /// The description printed (none: `Descr_Prod`).
    std::function<QString(const EntradaImpressaoNota&, const ItemImpressao&)> descricao;
    /// A line at the description's column before it (empty: none); the
    /// description and the columns after it go on the next row.
    std::function<QString(const EntradaImpressaoNota&, const ItemImpressao&)> linhaAntes;
    /// Lines under the description, each on the next row at its column (cut alike).
    std::function<QStringList(const EntradaImpressaoNota&, const ItemImpressao&)> linhasAbaixo;
    /// Forms that print goods and services as two operations.
    std::optional<GeometriaSecoes> secoes;
    /// The section's sum takes the item's IPI too.
    bool somaComIpi = false;
};

enum class PassoPreImpressao {
    DadosComplementares, ///< TFoDadosComplementares, shown modally
    DadosComplementaresQuatroLinhas, ///< the same with its third and fourth lines shown
    DataHora,            ///< the exit date and time dialog
    DadosConsumidor,     ///< TfoDadosConsumidor, emptied and shown modally
    TipoImpressao,       ///< the print set-up dialog
    ModoTexto,           ///< text mode set (before the set-up: the user may choose graphic)
};

enum class FechamentoNota {
    Preview,          ///< the preview of the page, printed on "Imprimir"
    Direto,           ///< printed at once
    PreviewUmaPagina, ///< preview only when the document took one page
};

struct ConfigLeiauteNota {
    QString rotina;
    int linhas = 66, colunas = 136;
    std::vector<PassoPreImpressao> passos;
    /// The complementary lines are cut to this length (0: as typed).
    int tamanhoLinhasComplementares = 0;
    /// Control codes written at the start of every page (each whole in one cell).
    std::vector<std::pair<Posicao, QString>> controles;
    /// Checked before anything is asked or opened: a message stops the run.
    std::function<QString(const EntradaImpressaoNota&)> verificacao;
    /// Pages: items from `primeiraLinhaItens`; past `ultimaLinhaItens` the
    /// page header routine starts the next page (0: one page, no break).
    int primeiraLinhaItens = 0, ultimaLinhaItens = 0;
    /// Items without any ICMS base are not printed; their quantity goes to
    /// the next printed item.
    bool carregaSemBase = false;
    /// One-page forms: the last row of the items and the lines after them;
    /// rows they take past it are printed over the blocks below (as the
    /// form has them) and the user is told how many (0: no such row).
    int ultimaLinhaLivre = 0;
    /// Items without any ICMS base are left out, their quantity with them.
    bool omiteSemBase = false;
    /// The lines after the items run on without a page break.
    bool depoisDosItensSemQuebra = false;
    /// The exit date/time dialog at the first page header.
    bool dataHoraNoPrimeiroCabecalho = false;
    /// Paged forms: a row of "*" across a continued page at each of
    /// `linhasEstrelas` (over its totals) and the number "%7.7d" at
    /// `numeroContinuacao`.
    std::vector<int> linhasEstrelas;
    Posicao numeroContinuacao;
    /// Paged forms: a complementary document (type 4) starts its page
    /// before the items, which follow this row (0: as any other).
    int linhaComplementar = 0;
    FechamentoNota fechamento = FechamentoNota::Preview;
    /// The fiscal-class slots and the classes some forms print beforehand.
    int vagasClasses = 10;
    QStringList classesPreDefinidas;
    /// The item block ends at the first labour item (forms with a labour
    /// block of their own).
    bool itensAteMaoDeObra = false;
    /// The item block ends before the first item this says (none: at the end).
    std::function<bool(const EntradaImpressaoNota&, const ItemImpressao&)> fimDosItens;

    // ---- hooks ----
    /// The page's emission header (every page).
    std::function<void(FolhaNota&)> cabecalho;
    /// Marks on a page another one continues, before it is printed.
    std::function<void(FolhaNota&)> continuacao;
    /// Before the first item (row and pages set up).
    std::function<void(FolhaNota&)> antesDosItens;
    /// One printed item on the current row, with its quantity (carried
    /// quantities included, before any divisor); none: `linhaItem`.
    std::function<void(FolhaNota&, const ItemImpressao&, double quantidade)> item;
    /// The item line as columns, when there is no `item` hook.
    LinhaItem linhaItem;
    /// After the items, rows with the page check.
    std::function<void(FolhaNota&)> depoisDosItens;
    /// The fixed blocks of the last page: totals, carrier, complementary
    /// data, stub.
    std::function<void(FolhaNota&)> rodape;
};

/// The dialog values a run reads.
struct ValoresDialogosNota {
    QStringList complementares;   ///< Edit1..Edit4 of the complementary data dialog
    int fretePorConta = 0;        ///< the carrier dialog's option index + 1
    QString placa, ufPlaca, motorista, redespacho;
    bool dataHora = false;        ///< the exit date/time dialog confirmed
    QString dataSaida, horaSaida; ///< as typed
};

/// One run of a layout.
class FolhaNota {
public:
    FolhaNota(const ConfigLeiauteNota& c, const EntradaImpressaoNota& e, MotorImpressao& m);

    const ConfigLeiauteNota& config;
    const EntradaImpressaoNota& nota;
    MotorImpressao& motor;
    ValoresDialogosNota dialogos;
    ClassesFiscais classes;
    int linha = 0;
    /// Running sums: the section's items and bases (labour sections
    /// restart them), the document's bases, the last line's total.
    Moeda somaItens, somaBases, somaBasesDocumento, ultimoTotal;
    /// The printed lines' totals over the whole document.
    Moeda somaTotaisDocumento;
    /// The labour items' section has begun (forms that separate them).
    bool secaoServicos = false;
    /// `avanca` starts no page (the lines after the items of some forms).
    bool semQuebra = false;
    /// Rows a one-page form was asked to write past its last row; they are
    /// not printed, and the user is told how many after the closing.
    int linhasForaDaPagina = 0;
    /// Rows of items and their lines past `ultimaLinhaLivre`, printed over
    /// the blocks below; told after the closing.
    int linhasSobreOsTotais = 0;
    /// The document's stamp list (`CarimbosNota`), to which item lines add.
    std::array<int, 10> carimbos{};
    /// Enters a stamp code: the slot holding it, else the first free one;
    /// returns the slot (1-based), 0 when the list is full of others or the
    /// code is 0.
    int entraCarimbo(int codigo);

    void escreve(int linha, int coluna, const QString& texto);
    /// Next row; on a paged form, past the last item row the page header
    /// routine starts the next page and the row is the first item row.
    void avanca();
    /// The page header routine: marks the finished page, prints it, clears
    /// the page, writes the control codes and the emission header.
    void novaPagina();
    /// A page was started (paged forms start theirs with the first row).
    bool paginaIniciada() const;
    bool falhou() const;

    /// Shows the exit date/time dialog and keeps its answer.
    void perguntaDataHora();
};

/// Runs the layout on the document. False when the output failed (told by
/// the engine) or nothing was printed.
bool ImprimeLeiauteNota(const ConfigLeiauteNota& c, const EntradaImpressaoNota& e, MotorImpressao& m);

/// A form of `linhas` x `colunas`, items from `primeira` (one page unless
/// the member sets its last item row): text mode then the print set-up,
/// condensed print after ESC "0", previewed.
ConfigLeiauteNota ConfigFormularioTexto(const char* rotina, int linhas, int colunas, int primeira);

// ---- blocks the members share ------------------------------------------------

/// The standard numbers of an item line.
ValoresLinhaItem valoresLinhaItem(const ItemImpressao& i, double quantidade, RegraTotalItem regra);
/// One item line by its columns on the current row (see `LinhaItem`).
void EscreveLinhaItem(FolhaNota& f, const LinhaItem& l, const ItemImpressao& i, double quantidade);
/// `linhasAbaixo` of forms that print the product's second and third names.
QStringList nomesDoProduto(const EntradaImpressaoNota&, const ItemImpressao& i);

/// "dd/mm/yy" of a date: characters 1-6 and 9-10 of "dd/mm/yyyy".
QString dataCurta(const QDate& d);
/// The due date of an instalment: "APRESENT" for kind "P", "A VISTA" for
/// "A", else the date (short or full).
QString textoVencimento(const ParcelaImpressao& p, bool curta);
/// The IPI rate of an item: `AliquotaIPI`, or when it is 0 and the IPI base
/// is not, `Vlr_Ipi` / `Bt_Ipi` x 100 rounded to 2 decimals.
double taxaIpi(const ItemImpressao& i);
/// How a labour document's CFOP is completed: after 2002 with "/" and the
/// labour's own CFOP, or by the client's state with "/5124" or "/6124";
/// before 2003 by the state with "/513" or "/613" in both.
enum class RegraCfopMaoDeObra { CfopDoServico, PorEstado };
/// The suffix of the printed CFOP for a document with `maoDeObra` as its
/// labour total: empty without labour or for a labour CFOP already
/// (513, 613, 5124, 6124).
QString sufixoCfopMaoDeObra(const EntradaImpressaoNota& e, Moeda maoDeObra, RegraCfopMaoDeObra regra);
/// The IPI rate as a whole number: 0 without an IPI base, else `Vlr_Ipi`
/// / `Bt_Ipi` x 100 rounded.
int taxaIpiArredondada(const ItemImpressao& i);
/// A text cut into pieces of `tamanho` characters, at most `maximo`.
QStringList pedacos(const QString& texto, int tamanho, int maximo);
/// The entry/exit mark: "XX" (or `saida`) for an exit, the same behind
/// `brancos` blanks for an entry, at `p`.
void EscreveMarca(FolhaNota& f, Posicao p, int brancos, const QString& marca = QStringLiteral("XX"));
/// The instalment walk of the document.
void EscreveParcelas(FolhaNota& f, const GeometriaParcelas& g);
/// The legend from `linha`; returns the last row written (or `linha` - 1
/// when there is no class).
int EscreveLegenda(FolhaNota& f, int linha, const GeometriaLegenda& g);
/// The recipient block most forms print from `linha`: name, code, CNPJ,
/// date at 1, 65, 90, 125; two rows down address, district, CEP, exit date
/// at 1, 60, 100, 125; two more down city, telephone, state, IE, exit time
/// at 1, 60, 81, 90, 125.
GeometriaDestinatario destinatarioEmTresLinhas(int linha);
void EscreveDestinatario(FolhaNota& f, const GeometriaDestinatario& g);
void EscreveTransportadora(FolhaNota& f, const GeometriaTransportadora& g);
void EscreveVolumes(FolhaNota& f, const GeometriaVolumes& g);
/// Before an item line: the heading of the goods before item 1, the goods'
/// total and the services' heading before the first labour item; each
/// heading restarts the section's sums. Nothing without a labour total.
void AbreSecaoItem(FolhaNota& f, const ItemImpressao& i, const GeometriaSecoes& g);
/// After the items, with a labour total: the last section's total, its
/// discount (total less bases) when they differ, the labour discount.
void FechaSecoes(FolhaNota& f, const GeometriaSecoes& g);
/// The bonus line on the next row, when the document has a bonus.
void EscreveBonificacao(FolhaNota& f, const GeometriaBonificacao& g);
/// The complementary lines after the last row written (`ultima`): the row
/// after it stays empty; the first line goes on the next one and the
/// second on the one after, each when below `limite` and not empty.
void EscreveLinhasComplementares(FolhaNota& f, int ultima, int limite, int coluna);
/// The document's stamps (`CarimbosNota`, slot order) as the texts a form
/// prints: each stamp cut into lines by `linhas`, written trimmed on the
/// next rows at `coluna` (the lines after the first `recuo` further right)
/// when not empty.
void EscreveCarimbosDocumento(FolhaNota& f, int coluna,
                             const std::function<QStringList(int codigo, const CarimboImpressao&)>& linhas,
                             int recuo = 0);
/// The stamps an item line enters in the document's list: its tax row's
/// (when the nature taxes ICMS, "T") then its own; returns the code the
/// line shows (the last entered), 0 for none.
int EntraCarimbosItem(FolhaNota& f, const ItemImpressao& i);
/// The document stamp as two lines: the trimmed `Car_Desc1` and the first
/// 35 characters of `Car_Desc2`; characters 36-70 of `Car_Desc2` trimmed
/// and the trimmed `Car_Desc3` (for `EscreveCarimbosDocumento`).
QStringList carimboEmDuasLinhas(int codigo, const CarimboImpressao& c);
/// The same with the stamp's code and " - " before the first line.
QStringList carimboComCodigoEmDuasLinhas(int codigo, const CarimboImpressao& c);
/// The nature's stamp, each of its three texts cut to `corte` and trimmed,
/// the ones not empty on the next rows at `coluna`.
void EscreveCarimboNatureza(FolhaNota& f, int corte, int coluna);
/// The natures whose ICMS is deferred (593, 594, 693, 694).
bool naturezaDiferida(const EntradaImpressaoNota& e);
/// The nature taxes ICMS ("T").
bool naturezaTributada(const EntradaImpressaoNota& e);
/// "LOCAL DE ENTREGA:" at `coluna` and the client's delivery place at
/// `colunaTexto` on the next row, its parts trimmed: address "," number
/// (" - " district when `comBairro`) " - " city " - " state; nothing
/// without a delivery address.
void EscreveLocalEntrega(FolhaNota& f, int coluna, int colunaTexto, bool comBairro);
/// That delivery place's text.
QString textoLocalEntrega(const ClienteImpressao& c, bool comBairro);
/// "LOCAL DE ENTREGA:" at `coluna` and on the same row at `colunaTexto`
/// the trimmed `End_Ent` " - " `Cid_Ent` " - " `Est_Ent`, on the next row;
/// nothing without a delivery address.
void EscreveLocalEntregaCidade(FolhaNota& f, int coluna, int colunaTexto);
/// "Cl.Fiscal:" at `rotulo` and the held classes from the next row at
/// `colunas`, as many rows as they take; returns the last row written
/// (`rotulo`'s row when no class is held, and nothing is written).
int EscreveLegendaRotulada(FolhaNota& f, Posicao rotulo, const std::vector<int>& colunas);
/// The stamp's three texts joined and trimmed, in pieces of `tamanho`
/// (at most `maximo`), each not empty on the next row at `coluna`;
/// returns the last row written.
int EscreveCarimboEmPedacos(FolhaNota& f, int linha, int codigo, int tamanho, int maximo, int coluna);
/// A weight as a number ("1,5" or "1.5"), 0 when blank.
double numeroPeso(const QString& texto);
/// The product's reference up to its first "." (the whole text without
/// one); empty without a product.
QString referenciaAtePonto(const ItemImpressao& i);
/// The whole delivery line: "LOCAL DE ENTREGA: " and the trimmed
/// `End_Ent` "," `Num_Ent` " - " `BaiEnt` " - " `Complent` " - " `Cid_Ent`
/// " - " `Est_Ent`; empty without a delivery address.
QString linhaLocalEntregaCompleta(const EntradaImpressaoNota& e);
/// The delivery place of the client: trimmed `End_Ent` + "," + `Num_Ent` +
/// " - " + `Cid_Ent` + " - " + `Est_Ent`; empty without one.
QString localEntrega(const EntradaImpressaoNota& e);

} // namespace krav
