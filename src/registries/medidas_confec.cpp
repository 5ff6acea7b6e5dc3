/*
 * Keeps the clothing-measure records of one client: it declares their table, holds the editing
 * rules in MedidasConfecLogica and shows the records in a dialog built around the detail-list
 * panel. A tick box or colour button hands its change to the logic, which writes it into the
 * current record, and mostraRegistro then reads the record back into the controls. abre has to run
 * before the dialog fills its seller and colour boxes, because it opens the tables they are read
 * from. The logic's operations and the table's scroll handler share ocupado_, so that cursor moves
 * made by an operation do not start another edit.
 */
#include "registries/medidas_confec.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formularios.h"
#include "data/banco.h"
#include "data/catalogo.h"
#include "data/modulos/apoio_modulos.h"
#include "data/modulos/dm_clifor.h"
#include "data/sessao.h"
#include "ui/painel_lista_detalhe.h"
#include "ui/campo_dados.h"
#include "ui/edit_dados.h"
#include "ui/grade_dados.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace krav {

namespace {

const QString kTabela = QStringLiteral("Clifor_MedidasConfec");

// The edits of a record, in the screen's order.
const std::vector<std::pair<QString, QString>>& editsMedidas()
{
    // Built once, on the first call, and returned by reference afterwards. Each pair is a field
    // name and its caption. Captions repeat ("Cintura" serves both Jqt_Cintura and Calca_Cintura),
    // so only the field name identifies an edit, and it must be spelled exactly as in
    // defineTabelaMedidasConfec.
    static const std::vector<std::pair<QString, QString>> e = [] {
        const char* pares[][2] = {
            {"Data", "Data"}, {"Numero", "Numero"}, {"Ordem", "Ordem"}, {"Feira", "Feira"},
            {"Embarque_DtPrev", "Data Prevista"},
            {"Jqt_Modelo", "Jaqueta - Modelo"}, {"Jqt_Referencia", "Jaqueta - Referência"},
            {"Jqt_OmbroaOmbro", "Ombro a Ombro"}, {"Jqt_AlturaCosta", "Altura Costa"},
            {"Jqt_AlturaCotovelo1", "Altura Cotovelo"}, {"Jqt_AlturaCotovelo2", "Altura Cotovelo (2)"},
            {"Jqt_AlturaCotovelo3", "Altura Cotovelo (3)"}, {"Jqt_Ombro", "Ombro"}, {"Jqt_OmbroHSeio", "H Seio"},
            {"Jqt_ComprimentoManga", "Comp Manga"}, {"Jqt_Peito", "Peito"}, {"Jqt_Barriga", "Barriga"},
            {"Jqt_Cintura", "Cintura"}, {"Jqt_ACava", "A. Cava"}, {"Jqt_Biceps", "Biceps"}, {"Jqt_Pescoco", "Pescoco"},
            {"Jqt_AnteBraco", "Ante Braco"}, {"Jqt_Punho", "Punho"},
            {"Calca_Modelo", "Calça - Modelo"}, {"Calca_Referencia", "Calça - Referência"},
            {"Calca_Cintura", "Cintura"}, {"Calca_Quadril", "Quadril"}, {"Calca_ComprimetoTotal", "ComprTotal"},
            {"Calca_EntrePerna", "Entre Perna"}, {"Calca_AlturaJoelho", "Altura Joelho"},
            {"Calca_AlturaJoelho2", "Altura Joelho (2)"}, {"Calca_CircCoxa", "Circ Coxa"}, {"Calca_AcJoe", "Ac Joe"},
            {"Calca_LarguraPanturrilha", "Larg Panturrilha"}, {"Calca_BocaPerna", "Boca Perna"},
            {"Aces_BotaNro", "Bota Nro"}, {"Aces_Luva", "Luva"}, {"Aces_Protetor", "Protetor"},
            {"Aces_MalaTanque", "Mala Tanque"}, {"Aces_Alforge", "Alforge"},
        };
        std::vector<std::pair<QString, QString>> v;
        // The field names are plain ASCII, but captions such as "Referência" hold accents and need
        // the UTF-8 conversion.
        for (const auto& p : pares)
            v.emplace_back(QString::fromLatin1(p[0]), QString::fromUtf8(p[1]));
        return v;
    }();
    return e;
}

// Splits the stored text into one colour per line for comCor and semCor. Text with Windows line
// ends is accepted too: "Azul\r\nPreto" gives "Azul" and "Preto".
QStringList linhasCores(const QString& cores)
{
    QStringList l = cores.split(QLatin1Char('\n'));
    // Splitting an empty text still gives one empty line. Without clearing it, the first colour
    // added would come out as "\nAzul" instead of "Azul".
    if (cores.isEmpty())
        l.clear();
    for (QString& s : l)
        if (s.endsWith(QLatin1Char('\r')))
            s.chop(1);
    return l;
}

} // namespace

void defineTabelaMedidasConfec()
{
    // The static initialiser runs the declarations a single time, however often the function is
    // called.
    static const bool feito = [] {
        QString campos = QStringLiteral("Filial:I;Cod_clifor:I;Sequencia:I;Data:D;Numero:I;Ordem:I;Confirma:S1;Feira:S40;"
                                        "Embarque_Vendedor:I;Embarque_DtPrev:D;EmbarquePago:S1;Jqt_Modelo:S6;"
                                        "Jqt_Referencia:S20");
        // Each name extends the field list by one entry: "Punho" adds ";Jqt_Punho:F". The leading
        // semicolon is right because the list already has fields before the loop.
        for (const char* f : {"OmbroaOmbro", "AlturaCosta", "AlturaCotovelo1", "AlturaCotovelo2", "AlturaCotovelo3", "Ombro",
                              "OmbroHSeio", "ComprimentoManga", "Peito", "Barriga", "Cintura", "ACava", "Biceps", "Pescoco",
                              "AnteBraco", "Punho"})
            campos += QStringLiteral(";Jqt_%1:F").arg(QLatin1String(f));
        campos += QStringLiteral(";Jqt_GolaStrech:S1;Calca_Modelo:S20;Calca_Referencia:S20");
        for (const char* f : {"Cintura", "Quadril", "ComprimetoTotal", "EntrePerna", "AlturaJoelho", "AlturaJoelho2", "CircCoxa",
                              "AcJoe", "LarguraPanturrilha", "BocaPerna"})
            campos += QStringLiteral(";Calca_%1:F").arg(QLatin1String(f));
        campos += QStringLiteral(";Calca_CosElastico:S1;Calca_StrechVirilha:S1;Aces_BotaNro:S10;Aces_Luva:S20;Aces_Protetor:S20;"
                                 "Aces_MalaTanque:S20;Aces_Alforge:S20;Cores:M;ObsJaqueta:M;ObsCalca:M");
        // The records of one client are numbered by Sequencia, which the
        // screen never shows.
        defineSeAusente(tabelaCompacta(kTabela, campos, QStringLiteral("Filial;Cod_clifor;Sequencia")));
        registraTabelasClifor();
        defineSeAusente(tabelaCompacta(QStringLiteral("Cores"), QStringLiteral("Codigo:I;Descricao:S30"), QStringLiteral("Codigo")));
        return true;
    }();
    (void)feito;
}

// Declares the table before naming it, so whoever builds a list from this configuration needs no
// separate call.
ConfigListaDetalhe configMedidasConfec()
{
    defineTabelaMedidasConfec();
    ConfigListaDetalhe c;
    c.tabela = kTabela;
    // The order of these two fields is the order in which abre passes the values to defineMestre:
    // branch first, then client.
    c.camposMestre = {QStringLiteral("Filial"), QStringLiteral("Cod_clifor")};
    c.campoOrdinal = QStringLiteral("Sequencia");
    c.perguntaExcluir.clear(); // the screen asks its own question
    return c;
}

// Appends without looking for the colour first, so adding "Azul" twice gives two lines. The result
// is joined with "\n" alone, whatever line ends came in.
QString comCor(const QString& cores, const QString& cor)
{
    QStringList l = linhasCores(cores);
    l << cor.trimmed();
    return l.join(QLatin1Char('\n'));
}

// Removes all matching lines, not just the first: "Azul\nPreto\nAzul" without "Azul" leaves
// "Preto". Upper and lower case count as different, and a colour that is not listed leaves the
// lines as they were.
QString semCor(const QString& cores, const QString& cor)
{
    QStringList l = linhasCores(cores);
    l.removeIf([t = cor.trimmed()](const QString& s) { return s.trimmed() == t; });
    return l.join(QLatin1Char('\n'));
}

// The two boxes are opposites, so the field is "S" when the box and its new state agree. Ticking
// "Pago" (true, true) gives "S" and unticking it (true, false) gives "N"; ticking "a Pagar"
// (false, true) gives "N" and unticking it (false, false) gives "S".
QString valorEmbarque(bool caixaPago, bool marcada)
{
    return caixaPago == marcada ? QStringLiteral("S") : QStringLiteral("N");
}

// ================================================================ logic

MedidasConfecLogica::MedidasConfecLogica(int filial, qint64 cliente, const QString& nomeCliente, Banco* banco)
    : lista(configMedidasConfec(), banco), filial_(filial), cliente_(cliente), nome_(nomeCliente)
{
    // The sellers and colours use the database the list's table ended up with, so the three tables
    // read from the same one even when the constructor got a null banco.
    Banco& b = lista.tabela().banco();
    vendedores.setBanco(&b);
    cores.setBanco(&b);
    // The captions are set on each opening of the table, when its fields can be reached by name.
    tabela().AfterOpen = [](DataSet& ds) {
        const char* titulos[][2] = {{"Cod_clifor", "Cliente"}, {"Embarque_DtPrev", "Embarque Data"},
                                    {"EmbarquePago", "Embarque Pago"}};
        for (const auto& t : titulos)
            ds[QLatin1String(t[0])].DisplayLabel = QLatin1String(t[1]);
    };
    // Moving to another record posted the one being edited (as leaving a
    // row does): the new current record is edited in its turn.
    tabela().AfterScroll = [this](DataSet& ds) {
        // Three cases need nothing here: an operation of this class is moving the cursor itself,
        // no edit was under way, or the table is still in insert or edit. What remains is a move
        // by the user that has already posted the old record.
        if (ocupado_ || !lista.editando() || ds.State() != dsBrowse)
            return;
        // cancelar and editaAtual may scroll the table again; with the flag set, those calls
        // return at once instead of nesting.
        ocupado_ = true;
        lista.cancelar();
        editaAtual();
        ocupado_ = false;
    };
}

// The handler holds this object's pointer. lista is declared first and so destroyed last, after
// ocupado_ is gone, and a scroll during its destruction must not reach the handler.
MedidasConfecLogica::~MedidasConfecLogica()
{
    tabela().AfterScroll = nullptr;
}

// Opens the lookups and the client's records, then puts one record in edit. The window calls it
// once, before it builds its controls.
void MedidasConfecLogica::abre()
{
    Banco& b = tabela().banco();
    for (const char* t : {"Clifor_MedidasConfec", "Vendedor", "Cores"})
        b.garanteTabela(QString::fromLatin1(t));
    // The branch travels as a parameter and the column name through nomeSql, so only sellers of
    // this branch are listed and can later be found by dadosFicha.
    vendedores.SetFilter(b.nomeSql(QStringLiteral("Filial")) + QStringLiteral(" = ?"), {filial_});
    vendedores.SetFiltered(true);
    vendedores.Open();
    cores.Open();
    // Setting the master values positions the cursor; the flag keeps the scroll handler out until
    // editaAtual has chosen between a new record and the first one.
    ocupado_ = true;
    lista.defineMestre({filial_, cliente_});
    editaAtual();
    ocupado_ = false;
}

// Shared by opening, scrolling and the methods that write a field: an empty list gets a new
// record, any other has its current record put in edit.
void MedidasConfecLogica::editaAtual()
{
    if (lista.vazia())
        lista.incluir();
    else
        lista.alterar();
}

// Returns false when the user declines, when the current record cannot be posted, or when the new
// one cannot be started.
bool MedidasConfecLogica::adiciona()
{
    if (dialogos().confirma(QStringLiteral("Confirma INCLUSÃO de registro?")) != Botao::Sim)
        return false;
    ocupado_ = true;
    // The order matters: the record in edit is posted first, and if that fails the short circuit
    // skips incluir, so what was typed stays in the current record.
    const bool ok = (!lista.editando() || lista.gravar()) && lista.incluir();
    ocupado_ = false;
    return ok;
}

// Returns false, leaving the records untouched, when the client has nothing stored or the user
// declines.
bool MedidasConfecLogica::exclui()
{
    // Counts the rows in the database rather than in the open table, so a first record that was
    // never posted does not count.
    Banco& b = tabela().banco();
    const bool temRegistros = b.escalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ? AND %3 = ?")
                                            .arg(b.nomeSql(kTabela), b.nomeSql(QStringLiteral("Filial")),
                                                 b.nomeSql(QStringLiteral("Cod_clifor"))),
                                        {filial_, cliente_})
                                  .toInt()
        > 0;
    // With only an unposted record there is nothing to delete: no question is asked and that
    // record stays in edit.
    if (!temRegistros)
        return false;
    if (dialogos().confirma(QStringLiteral("Confirma EXCLUSÃO do registro?")) != Botao::Sim)
        return false;
    ocupado_ = true;
    // A new record not yet posted is only dropped; a saved one is deleted.
    const bool novo = tabela().State() == dsInsert;
    // Deleting needs the edit ended first. The insert state was noted before this call because
    // cancelling ends it, and a dropped new record could no longer be told from a saved one.
    lista.cancelar();
    const bool ok = novo || lista.excluir();
    // Deleting the last record leaves the list empty and nothing in edit; no new record is started
    // here, unlike in editaAtual.
    if (!lista.vazia())
        lista.alterar();
    ocupado_ = false;
    return ok;
}

// Common path of adicionaCor and removeCor, which differ only in the text function they pass as
// muda.
void MedidasConfecLogica::mudaCores(const QString& cor, QString (*muda)(const QString&, const QString&))
{
    // Nothing chosen changes nothing.
    if (cor.trimmed().isEmpty())
        return;
    // After the last record is deleted nothing is in edit, yet the "+" and "-" buttons stay
    // enabled, so a record is started here before its field is written.
    if (!lista.editando())
        editaAtual();
    Field& f = tabela()[QStringLiteral("Cores")];
    f.SetAsString(muda(f.AsString(), cor));
}

void MedidasConfecLogica::adicionaCor(const QString& cor) { mudaCores(cor, comCor); }
void MedidasConfecLogica::removeCor(const QString& cor) { mudaCores(cor, semCor); }

// An unticked box stores "N" rather than clearing the field. campo must be a field of the measures
// table.
void MedidasConfecLogica::marca(const QString& campo, bool marcado)
{
    if (!lista.editando())
        editaAtual();
    tabela()[campo].SetAsString(marcado ? QStringLiteral("S") : QStringLiteral("N"));
}

// caixaPago tells which of the two boxes was clicked and marcada its new state; both end up in the
// one field EmbarquePago.
void MedidasConfecLogica::marcaEmbarque(bool caixaPago, bool marcada)
{
    if (!lista.editando())
        editaAtual();
    tabela()[QStringLiteral("EmbarquePago")].SetAsString(valorEmbarque(caixaPago, marcada));
}

// With nothing in edit there is nothing to post, and the answer is true so that "Gravar" can still
// close the screen.
bool MedidasConfecLogica::grava()
{
    if (!lista.editando())
        return true;
    // Posting can scroll the table; the flag stops the handler from putting a record back in edit
    // just as the screen is about to close.
    ocupado_ = true;
    const bool ok = lista.gravar();
    ocupado_ = false;
    return ok;
}

// Called by "Cancelar", by closing and by the window's destructor, so it may run more than once
// for the same window. The flag keeps a scroll caused by the cancel from starting a new edit.
void MedidasConfecLogica::cancela()
{
    ocupado_ = true;
    lista.cancelar();
    ocupado_ = false;
}

// The client reads as "12 - NOME" for code 12. The seller has the same form, and stays empty when
// the record has none or its code is not among the branch's sellers.
DadosFicha MedidasConfecLogica::dadosFicha()
{
    DadosFicha d;
    d.cliente = QString::number(cliente_) + QStringLiteral(" - ") + nome_;
    const QVariant vendedor = tabela()[QStringLiteral("Embarque_Vendedor")].Value();
    // Locate moves the sellers' cursor. The combo box is not disturbed, as it was filled with its
    // own copies of the names and codes.
    if (!vendedor.isNull() && vendedores.Active()
        && vendedores.Locate(QStringLiteral("Cod_Vende"), vendedor))
        d.vendedor = vendedores[QStringLiteral("Cod_Vende")].AsString() + QStringLiteral(" - ")
            + vendedores[QStringLiteral("NOME_VENDE")].AsString();
    return d;
}

// =============================================================== window

TFoCadastroCliFor_MedidasConfec::TFoCadastroCliFor_MedidasConfec(QWidget* pai)
    : TFoCadastroCliFor_MedidasConfec(int(DMClifor().TClifor[QStringLiteral("Filial")].AsInteger()),
                                      DMClifor().TClifor[QStringLiteral("Cod_Clifor")].AsInteger(),
                                      DMClifor().TClifor[QStringLiteral("NOME")].AsString(), pai)
{
}

// Builds the logic first, then the controls, then the connections, and shows the record last, once
// all the controls mostraRegistro touches exist.
TFoCadastroCliFor_MedidasConfec::TFoCadastroCliFor_MedidasConfec(int filial, qint64 cliente, const QString& nome,
                                                                 QWidget* pai)
    : QDialog(pai), logica_(std::make_unique<MedidasConfecLogica>(filial, cliente, nome, &bancoEmpresa()))
{
    setObjectName(QStringLiteral("FoCadastroCliFor_MedidasConfec"));
    setWindowTitle(QStringLiteral("Tirvel - Cadastro de Medidas P/ Confecção :"));
    MedidasConfecLogica& l = *logica_;
    // Must come before the combo boxes are filled, since their loops walk the sellers and colours
    // opened here.
    executaComAviso([&] { l.abre(); });

    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(new QLabel(QStringLiteral("Cliente : ") + QString::number(cliente) + QStringLiteral(" - ") + nome, this));

    auto* corpo = new QHBoxLayout;
    // The panel works on the logic's own list, so a measure typed there and a box ticked beside it
    // go into the same record.
    Painel = new PainelListaDetalhe(l.lista, editsMedidas(),
                                    {QStringLiteral("Filial"), QStringLiteral("Cod_clifor"), QStringLiteral("Data"),
                                     QStringLiteral("Numero"), QStringLiteral("Embarque_DtPrev"), QStringLiteral("EmbarquePago"),
                                     QStringLiteral("Ordem"), QStringLiteral("Confirma")},
                                    this);
    // The screen's own buttons stand for the list's.
    for (QPushButton* b : {Painel->BotaoIncluir, Painel->BotaoAlterar, Painel->BotaoExcluir, Painel->BotaoGravar,
                           Painel->BotaoCancelar})
        b->hide();
    // The long list of measures scrolls; the records' grid keeps its rows in sight.
    Painel->Grade->setMinimumHeight(160);
    auto* rolagem = new QScrollArea(this);
    rolagem->setWidgetResizable(true);
    rolagem->setWidget(Painel);
    corpo->addWidget(rolagem, 2);

    auto* lado = new QVBoxLayout;
    auto* marcas = new QFormLayout;
    auto check = [this](const QString& texto) { return new QCheckBox(texto, this); };
    CbConfirma = check(QStringLiteral("Confirma"));
    CbGolaStrech = check(QStringLiteral("Gola Strech"));
    CbCosElastico = check(QStringLiteral("Cos Elastico"));
    CbStrechVirilha = check(QStringLiteral("Stretch Virilha"));
    CbEmbarquePago = check(QStringLiteral("Embarque Pago"));
    CbEmbarqueAPagar = check(QStringLiteral("Embarque a Pagar"));
    CbVendedor = new QComboBox(this);
    CbVendedor->setObjectName(QStringLiteral("CbVendedor"));
    // The empty first entry carries a null value: choosing it clears the seller, and
    // mostraRegistro falls back to it when a record has none.
    CbVendedor->addItem(QString(), QVariant());
    executaComAviso([&] {
        for (l.vendedores.First(); !l.vendedores.Eof(); l.vendedores.Next())
            CbVendedor->addItem(l.vendedores[QStringLiteral("NOME_VENDE")].AsString(),
                                l.vendedores[QStringLiteral("Cod_Vende")].Value());
    });
    marcas->addRow(QStringLiteral("Codigo / Nome Vendedor"), CbVendedor);
    for (QCheckBox* c : {CbConfirma, CbGolaStrech, CbCosElastico, CbStrechVirilha, CbEmbarquePago, CbEmbarqueAPagar})
        marcas->addRow(c);
    lado->addLayout(marcas);

    auto* grupoCores = new QGroupBox(QStringLiteral("Cores"), this);
    auto* gc = new QVBoxLayout(grupoCores);
    auto* linhaCores = new QHBoxLayout;
    CbCores = new QComboBox(grupoCores);
    // With this blank entry chosen, "+" and "-" pass an empty text, which mudaCores ignores.
    CbCores->addItem(QString());
    executaComAviso([&] {
        for (l.cores.First(); !l.cores.Eof(); l.cores.Next())
            CbCores->addItem(l.cores[QStringLiteral("Descricao")].AsString());
    });
    Button7 = new QPushButton(QStringLiteral("+"), grupoCores);
    Button8 = new QPushButton(QStringLiteral("-"), grupoCores);
    linhaCores->addWidget(CbCores, 1);
    linhaCores->addWidget(Button7);
    linhaCores->addWidget(Button8);
    gc->addLayout(linhaCores);
    MeCores = new QPlainTextEdit(grupoCores);
    // Read-only, so the colours change only through "+" and "-" and the text keeps one colour per
    // line.
    MeCores->setReadOnly(true);
    gc->addWidget(MeCores);
    lado->addWidget(grupoCores);
    MeObsJaqueta = new QPlainTextEdit(this);
    MeObsCalca = new QPlainTextEdit(this);
    lado->addWidget(new QLabel(QStringLiteral("Obs Jaqueta"), this));
    lado->addWidget(MeObsJaqueta);
    lado->addWidget(new QLabel(QStringLiteral("Obs Calça"), this));
    lado->addWidget(MeObsCalca);
    corpo->addLayout(lado, 1);
    raiz->addLayout(corpo);

    auto* botoes = new QHBoxLayout;
    auto botao = [&](const QString& texto, const char* nome) {
        auto* b = new QPushButton(texto, this);
        b->setObjectName(QLatin1String(nome));
        // An auto-default button would be pressed by Enter while focused; without it the key
        // reaches keyPressEvent, which moves the focus on.
        b->setAutoDefault(false);
        botoes->addWidget(b);
        return b;
    };
    Button5 = botao(QStringLiteral("+  Add"), "Button5");
    Button6 = botao(QStringLiteral("- Del"), "Button6");
    Button4 = botao(QStringLiteral("Imprime Jaqueta"), "Button4");
    Button3 = botao(QStringLiteral("Imprime Calça"), "Button3");
    botoes->addStretch(1);
    Button1 = botao(QStringLiteral("Gravar"), "Button1");
    Button2 = botao(QStringLiteral("Cancelar"), "Button2");
    raiz->addLayout(botoes);

    // Every control writes into the record at once.
    const auto liga = [this](QCheckBox* c, const char* campo) {
        // clicked comes only from the user, not from setChecked, so filling the boxes in
        // mostraRegistro does not write back into the record. campo is kept as a pointer, so liga
        // must be given string literals.
        connect(c, &QCheckBox::clicked, this, [this, campo](bool v) {
            executaComAviso([&] { logica_->marca(QLatin1String(campo), v); });
            mostraRegistro();
        });
    };
    liga(CbConfirma, "Confirma");
    liga(CbGolaStrech, "Jqt_GolaStrech");
    liga(CbCosElastico, "Calca_CosElastico");
    liga(CbStrechVirilha, "Calca_StrechVirilha");
    // Both boxes are redrawn after either is clicked: ticking "Embarque a Pagar" stores "N", which
    // also unticks "Embarque Pago".
    for (QCheckBox* c : {CbEmbarquePago, CbEmbarqueAPagar})
        connect(c, &QCheckBox::clicked, this, [this, c](bool v) {
            executaComAviso([&] { logica_->marcaEmbarque(c == CbEmbarquePago, v); });
            mostraRegistro();
        });
    // activated likewise follows only a choice by the user, so setCurrentIndex in mostraRegistro
    // does not reach this code.
    connect(CbVendedor, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        executaComAviso([&] {
            if (!logica_->lista.editando())
                return;
            logica_->tabela()[QStringLiteral("Embarque_Vendedor")].SetValue(CbVendedor->itemData(i));
        });
    });
    for (auto [memo, campo] : {std::pair{MeObsJaqueta, "ObsJaqueta"}, std::pair{MeObsCalca, "ObsCalca"}})
        connect(memo, &QPlainTextEdit::textChanged, this, [this, memo, campo] {
            // Unlike the boxes, a memo signals textChanged on setPlainText too. Without the
            // mostrando_ test, showing a record would write its own text back into it.
            if (mostrando_ || !logica_->lista.editando())
                return;
            executaComAviso([&] { logica_->tabela()[QLatin1String(campo)].SetAsString(memo->toPlainText()); });
        });
    connect(Button7, &QPushButton::clicked, this, [this] {
        executaComAviso([&] { logica_->adicionaCor(CbCores->currentText()); });
        mostraRegistro();
    });
    connect(Button8, &QPushButton::clicked, this, [this] {
        executaComAviso([&] { logica_->removeCor(CbCores->currentText()); });
        mostraRegistro();
    });
    connect(Button5, &QPushButton::clicked, this, &TFoCadastroCliFor_MedidasConfec::Button5Click);
    connect(Button6, &QPushButton::clicked, this, &TFoCadastroCliFor_MedidasConfec::Button6Click);
    connect(Button1, &QPushButton::clicked, this, &TFoCadastroCliFor_MedidasConfec::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TFoCadastroCliFor_MedidasConfec::Button2Click);
    connect(Button4, &QPushButton::clicked, this, [this] { imprime(PecaFicha::Jaqueta); });
    connect(Button3, &QPushButton::clicked, this, [this] { imprime(PecaFicha::Calca); });
    // The panel can change the current record by itself, for example when another grid row is
    // chosen, and the boxes and memos outside it have to follow.
    connect(Painel, &PainelListaDetalhe::estadoMudou, this, [this] { mostraRegistro(); });
    mostraRegistro();
}

// Whatever way the window goes, a record still in edit is dropped before the logic is destroyed.
TFoCadastroCliFor_MedidasConfec::~TFoCadastroCliFor_MedidasConfec()
{
    logica_->cancela();
}

// Copies the current record into the controls outside the panel and enables them only during an
// edit. It writes nothing to the record, so it can be called after any operation, successful or
// not.
void TFoCadastroCliFor_MedidasConfec::mostraRegistro()
{
    mostrando_ = true;
    MedidasConfecLogica& l = *logica_;
    const bool editando = l.lista.editando();
    // The records stay within reach while one is edited.
    Painel->Grade->setEnabled(true);
    Painel->Edicao->setEnabled(editando);
    Table& t = l.tabela();
    // A new record counts as a row even though the table may still be empty; with no row at all
    // the controls are shown blank.
    const bool linha = t.Active() && (t.State() == dsInsert || !t.IsEmpty());
    auto texto = [&](const char* campo) { return linha ? t[QLatin1String(campo)].AsString() : QString(); };
    CbConfirma->setChecked(texto("Confirma") == QLatin1String("S"));
    CbGolaStrech->setChecked(texto("Jqt_GolaStrech") == QLatin1String("S"));
    CbCosElastico->setChecked(texto("Calca_CosElastico") == QLatin1String("S"));
    CbStrechVirilha->setChecked(texto("Calca_StrechVirilha") == QLatin1String("S"));
    CbEmbarquePago->setChecked(texto("EmbarquePago") == QLatin1String("S"));
    // Tests for "N" rather than for "not S", so a field not yet filled leaves both boxes unticked.
    CbEmbarqueAPagar->setChecked(texto("EmbarquePago") == QLatin1String("N"));
    const int vendedor = linha && !t[QStringLiteral("Embarque_Vendedor")].IsNull()
        ? CbVendedor->findData(t[QStringLiteral("Embarque_Vendedor")].Value())
        : 0;
    // findData gives -1 for a seller who is not in the list; the blank entry at 0 is shown then,
    // and the stored code stays as it is.
    CbVendedor->setCurrentIndex(qMax(vendedor, 0));
    MeCores->setPlainText(texto("Cores"));
    MeObsJaqueta->setPlainText(texto("ObsJaqueta"));
    MeObsCalca->setPlainText(texto("ObsCalca"));
    for (QWidget* w : std::initializer_list<QWidget*>{CbConfirma, CbGolaStrech, CbCosElastico, CbStrechVirilha, CbEmbarquePago,
                                                      CbEmbarqueAPagar, CbVendedor, MeObsJaqueta, MeObsCalca})
        w->setEnabled(editando);
    mostrando_ = false;
}

void TFoCadastroCliFor_MedidasConfec::Button5Click()
{
    executaComAviso([&] { logica_->adiciona(); });
    mostraRegistro();
}

void TFoCadastroCliFor_MedidasConfec::Button6Click()
{
    executaComAviso([&] { logica_->exclui(); });
    mostraRegistro();
}

// Closes the dialog only after a successful save.
void TFoCadastroCliFor_MedidasConfec::Button1Click()
{
    // What is being typed reaches the record first.
    for (auto* e : Painel->findChildren<EditDados*>())
        if (e->isModified() && !e->confirmaTexto())
            return;
    // Stays false unless grava itself returns true, so a save that fails in any way keeps the
    // window open with the data in it.
    bool ok = false;
    executaComAviso([&] { ok = logica_->grava(); });
    if (ok)
        accept();
}

void TFoCadastroCliFor_MedidasConfec::Button2Click()
{
    logica_->cancela();
    reject();
}

// Hands the sheet the table at its current record, without posting it first.
void TFoCadastroCliFor_MedidasConfec::imprime(PecaFicha peca)
{
    executaComAviso([&] {
        MedidasConfecLogica& l = *logica_;
        Table& t = l.tabela();
        // A new record can be printed before it is saved; a closed table or an empty list with no
        // insert under way prints nothing.
        if (!t.Active() || (t.State() != dsInsert && l.lista.vazia()))
            return;
        ImprimeFichaMedidas(peca, l.tabela(), l.dadosFicha());
    });
}

void TFoCadastroCliFor_MedidasConfec::closeEvent(QCloseEvent* e)
{
    logica_->cancela();
    QDialog::closeEvent(e);
}

void TFoCadastroCliFor_MedidasConfec::keyPressEvent(QKeyEvent* e)
{
    // Enter works like Tab here, and is not passed on to QDialog, which would use it to press a
    // default button. The memos take Enter themselves for a new line.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(e);
}

// Registers the window under its class name with a factory using the default constructor, so the
// client is the one current in the client module when the window is created.
void registraFormulariosMedidas()
{
    formularios().registra(QStringLiteral("TFoCadastroCliFor_MedidasConfec"), [] { return new TFoCadastroCliFor_MedidasConfec; });
}

} // namespace krav
