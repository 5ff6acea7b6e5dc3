/*
 * Edits the remittance invoices tied to each line of one document. CadNFRemessaLogica keeps two
 * linked tables: the document's lines in Notai and, below them, the NFREMESSA rows of the line in
 * focus. Each scroll of the lines hands a new master key to the reference list. The dialog puts a
 * grid and a detail panel over that logic and locks the grid while a reference is being edited.
 */
#include "invoicing/gravacao/TFoCadNFRemessa.h"

#include "data/catalogo.h"
#include "data/modulos/apoio_modulos.h"
#include "ui/edit_dados.h"
#include "ui/grade_dados.h"
#include "ui/painel_lista_detalhe.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace krav {

namespace {

// The order matters: the document's values are matched to these fields by position, and
// NFREMESSA's key begins with the same five.
const QStringList kDocumento{QStringLiteral("Filial"), QStringLiteral("Num_Nota"), QStringLiteral("Tipo_Nota"),
                             QStringLiteral("Cod_clifor"), QStringLiteral("Dt_Entrada")};

ConfigListaDetalhe configuracao()
{
    ConfigListaDetalhe c;
    c.tabela = QStringLiteral("NFREMESSA");
    c.camposMestre = kDocumento + QStringList{QStringLiteral("Num_Item")};
    c.campoOrdinal = QStringLiteral("Item");
    c.postaAoIncluir = true;
    c.perguntaExcluir = QStringLiteral("Confirma eliminação deste Nota ?");
    // Series "1" is supplied only to a new reference left without one; a series emptied in a later
    // edit stays empty.
    c.antesGravar = [](DataSet& d) {
        if (d.State() == dsInsert && d[QStringLiteral("Serie")].AsString().isEmpty())
            d[QStringLiteral("Serie")].SetAsString(QStringLiteral("1"));
    };
    return c;
}

} // namespace

// Item closes the key after the line's Num_Item, so the same reference number can occur under
// different lines.
void registraTabelasRemessa()
{
    defineSeAusente(tabelaCompacta(QStringLiteral("NFREMESSA"),
                                   QStringLiteral("Filial:SI;Num_Nota:I;Tipo_Nota:SI;Cod_clifor:I;Dt_Entrada:D;Num_Item:SI;"
                                                  "Item:SI;Nf_Remessa:I;Serie:S3"),
                                   QStringLiteral("Filial;Num_Nota;Tipo_Nota;Cod_clifor;Dt_Entrada;Num_Item;Item")));
}

// The comma expression declares NFREMESSA before the reference list is built on it, since member
// initialisers run ahead of the constructor's body.
CadNFRemessaLogica::CadNFRemessaLogica(const QVariantList& documento, Banco* banco)
    : documento_(documento), linhas_(QStringLiteral("Notai"), banco),
      referencias_((registraTabelasRemessa(), configuracao()), banco)
{
    linhas_.banco().garanteTabela(QStringLiteral("NFREMESSA"));
    // Equal start and end values narrow Notai to this one document.
    linhas_.SetRange(documento_, documento_);
    linhas_.Open();
    const std::pair<const char*, const char*> rotulos[] = {
        {"Num_Nota", "Nota"}, {"Cod_Clifor", "Cliente"}, {"DT_ENTRADA", "Data Entrada"}, {"Num_Item", "Item"},
        {"DESCR_PROD", "Descr. Prod"}};
    for (const auto& [campo, rotulo] : rotulos)
        linhas_.FieldByName(QString::fromLatin1(campo)).DisplayLabel = QString::fromUtf8(rotulo);
    // The handler is set after Open, so the first line is chosen by the direct call below. It
    // captures this, so the object must stay at its address.
    linhas_.AfterScroll = [this](DataSet&) { escolheLinha(); };
    escolheLinha();
}

void CadNFRemessaLogica::escolheLinha()
{
    // A document without lines gets an empty master, so no earlier line's key stays in the
    // reference list.
    if (linhas_.IsEmpty()) {
        referencias_.defineMestre({});
        return;
    }
    referencias_.defineMestre(documento_ + QVariantList{linhas_.FieldByName(QStringLiteral("Num_Item")).Value()});
}

// The logic is created before the widgets because the grid and the panel are bound to its tables.
TFoCadNFRemessa::TFoCadNFRemessa(const QVariantList& documento, QWidget* parent)
    : QDialog(parent), logica_(std::make_unique<CadNFRemessaLogica>(documento))
{
    setObjectName(QStringLiteral("FoCadNFRemessa"));
    setWindowTitle(QStringLiteral("Cadastro das Notas de Remessa"));
    auto* raiz = new QHBoxLayout(this);
    DBGrid1 = new GradeDados(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setCampos({QStringLiteral("Num_Nota"), QStringLiteral("Cod_Clifor"), QStringLiteral("DT_ENTRADA"),
                        QStringLiteral("Num_Item"), QStringLiteral("DESCR_PROD")});
    DBGrid1->setDataSource(&logica_->linhas());
    // The left grid serves only to choose a line; its cells cannot be typed in.
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    raiz->addWidget(DBGrid1, 3);

    auto* direita = new QVBoxLayout;
    Painel = new PainelListaDetalhe(logica_->referencias(),
                                    {{QStringLiteral("Nf_Remessa"), QStringLiteral("Nf. Remessa")},
                                     {QStringLiteral("Serie"), QStringLiteral("Serie")}},
                                    {QStringLiteral("Item"), QStringLiteral("Nf_Remessa"), QStringLiteral("Serie")}, this);
    Painel->Grade->setObjectName(QStringLiteral("DBGrid2"));
    Painel->edit(QStringLiteral("Nf_Remessa"))->setObjectName(QStringLiteral("DBEdit1"));
    Painel->edit(QStringLiteral("Nf_Remessa"))->setTamanhoMaximo(6);
    Painel->edit(QStringLiteral("Serie"))->setObjectName(QStringLiteral("DBEdit2"));
    direita->addWidget(Painel);
    BotaoFechar = new QPushButton(QStringLiteral("Fechar"), this);
    BotaoFechar->setObjectName(QStringLiteral("BotaoFechar"));
    connect(BotaoFechar, &QPushButton::clicked, this, &QDialog::reject);
    direita->addWidget(BotaoFechar);
    raiz->addLayout(direita, 2);

    connect(Painel, &PainelListaDetalhe::estadoMudou, this, &TFoCadNFRemessa::mostraEstado);
    // The signal reports later changes only, so the starting state is set by hand.
    mostraEstado();
    DBGrid1->setFocus();
}

TFoCadNFRemessa::~TFoCadNFRemessa() = default;

// Moving to another line would change the master under an open reference, so the grid and the
// close button wait until the edit ends.
void TFoCadNFRemessa::mostraEstado()
{
    const bool editando = logica_->referencias().editando();
    DBGrid1->setEnabled(!editando);
    BotaoFechar->setEnabled(!editando);
}

// Fechar, Escape and the window's own close button all end here in a QDialog. During an edit the
// first call only cancels it, and a second one closes the dialog.
void TFoCadNFRemessa::reject()
{
    // Escape while a reference is in edit cancels it, as "Cancelar" does.
    if (logica_->referencias().editando()) {
        Painel->cancelar();
        return;
    }
    QDialog::reject();
}

std::function<void(const QVariantList&)>& exibeCadNFRemessa()
{
    static std::function<void(const QVariantList&)> f = [](const QVariantList& documento) {
        TFoCadNFRemessa tela(documento);
        tela.exec();
    };
    return f;
}

} // namespace krav
