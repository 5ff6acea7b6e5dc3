/*
 * Keeps the list of carriers: its form configuration, the logic that searches, checks and saves a
 * row, a printed list, and the window with its search bar. A search from the bar goes to
 * pesquisaTransportadora, which stores a condition and its values; filtroExtra then hands both
 * over whenever the list's filter is built. A successful save drops that stored search, returns to
 * the saved carrier and passes its row on for replication. The printed list runs over the same
 * table, so it holds the rows the search has left.
 */
#include "registries/TFoCadTranspor.h"

#include "registries/ajudas_endereco.h"

#include "core/dialogos.h"
#include "data/modulos/dm_clifor.h"
#include "data/dialeto.h"
#include "registries/replicacao_cadastros.h"
#include "ui/consulta_sintegra.h"
#include "ui/grade_dados.h"

#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace krav {

namespace {

// One constant serves the configuration, the highest-code query and the replication, so the three
// stay on the same table.
const QString kTabela = QStringLiteral("Transpor");

// The row's part of an audit text, read from the current record, such as "12
// |NAME|Cnpj...|Ie=...". It uses the display texts, so a field's formatting goes into the audit
// row too.
QString partesTransportadora(CadastroLogica& l)
{
    auto t = [&](const char* campo) { return l.Tabela[QString::fromLatin1(campo)].DisplayText(); };
    return t("Tr_Codigo") + QStringLiteral(" |") + t("TR_NOME") + QStringLiteral("|Cnpj") + t("TR_CGC") + QStringLiteral("|Ie=")
        + t("TR_INSCEST");
}

/// The searched field of each choice of "Pesquisar em".
const char* const CamposFiltro[] = {"Tr_Codigo", "TR_NOME", "TR_CONTATO", "TR_CGC", "TR_FONE1", "TR_FAX", "Fantasia"};

} // namespace

// The index in this list is what the search receives, and CamposFiltro is read with the same
// index. The two lists must keep the same length and order: "CGC" is index 3 here and TR_CGC is
// index 3 there.
const QStringList& CamposPesquisaTranspor()
{
    static const QStringList campos = {"Codigo", "Nome", "Contato", "CGC", "Fone", "Fax", "Fantasia"};
    return campos;
}

// The code column is added apart, as a grid column only; the other fields come from the entradas
// table. Names of controls matter beyond this function: the window looks up EdEstado and
// EdCodMunic by name to set buttons beside them.
ConfigCadastro configTranspor()
{
    registraTabelasClifor();
    ConfigCadastro c;
    c.classe = QStringLiteral("TFoCadTranspor");
    c.nomeForm = QStringLiteral("FoCadTranspor");
    c.titulo = QStringLiteral("Tirvel - Cadastro de Transportadoras");
    c.tabela = kTabela;
    c.campoCodigo = QStringLiteral("Tr_Codigo");
    c.campoFoco = QStringLiteral("TR_NOME");
    c.estilo = EstiloInclusao::ChavePostada;
    c.mensagemExiste = QStringLiteral("Transportadora ja existe");
    c.direitoIncluir = QStringLiteral("IncTransportadoras");
    c.direitoAlterar = QStringLiteral("EditTransportadoras");
    c.direitoExcluir = QStringLiteral("ExcluirTransportadoras");
    c.senhaAbertura = 59;
    c.momentoSenha = MomentoSenha::NaPrimeiraPintura;
    c.perguntaExcluir = QStringLiteral("Confirma eliminação desta transportadora ?");
    c.janelaAuditoria = QStringLiteral("FoCadTranspor");
    c.textoAuditoria = textosAuditoria(QStringLiteral("Inclusão transportadora | "), QStringLiteral("Edição de transportadora | "),
                                       QStringLiteral("Exclusão transportadora | "),
                                       [](CadastroLogica& l, const QString&) { return partesTransportadora(l); });
    c.areaAjuda = QStringLiteral("Cadastros");
    c.camposCopia = {QStringLiteral("Tr_Codigo")};
    c.enterProximoControle = true;
    c.enterColunaGrade = true;
    c.guardaPosicao = true;
    c.colunasGuardadas = true;

    c.campos.push_back(colunaGrade(QStringLiteral("Tr_Codigo"), 0, QStringLiteral("Codigo")));
    // One line of the table below. A grid position of -1 is the default for fields that are edited
    // but have no column; the code holds column 0, so the numbered ones start at 1.
    struct Entrada {
        const char* campo;
        const char* controle;
        const char* rotulo;
        int grade = -1;
    };
    const Entrada entradas[] = {
        {"TR_NOME", "EdNome", "Nome", 1}, {"Fantasia", "EdFantasia", "Fantasia"}, {"TR_ENDEREC", "EdEndereco", "Endereco"},
        {"Tr_Bairro", "EdBairro", "Bairro"}, {"TR_CIDADE", "EdCidade", "Cidade"}, {"TR_ESTADO", "EdEstado", "Estado"},
        {"CodMunic", "EdCodMunic", "Cod.Municipio"}, {"CodPais", "CbPais", "Código Pais"}, {"TR_CEP", "EdCep", "Cep"},
        {"TR_FONE1", "EdFone1", "Fone 1", 3}, {"TR_FONE2", "EdFone2", "Fone 2", 4}, {"TR_FAX", "EdFax", "Fax"},
        {"TR_CGC", "EdCgc", "Cnpj", 2}, {"TR_INSCEST", "EdInscEst", "Insc.Est."}, {"TR_CONTATO", "EdContato", "Contato"},
        {"Email", "EdEmail", "Email", 5}, {"TR_DTCAD", "EdDtCad", "Dt Cadastro"}, {"TR_VIATRAN", "EdVia", "Via Transporte"},
        {"TR_PERFRET", "EdPercFrete", "Perc.Frete"}, {"Tr_placa", "EdPlaca", "Placa"}, {"Tr_uf", "EdUfPlaca", "UF"},
        {"TR_OBS", "EdObs", "Observacao"},
    };
    for (const Entrada& e : entradas) {
        CampoCadastro cc;
        cc.campo = QString::fromLatin1(e.campo);
        cc.controle = QString::fromLatin1(e.controle);
        // The labels hold accented letters and are read as UTF-8; field and control names are
        // plain ASCII, where Latin-1 is enough.
        cc.rotulo = QString::fromUtf8(e.rotulo);
        cc.posicaoGrade = e.grade;
        // The registration date is shown and cannot be typed over.
        cc.somenteLeitura = cc.campo == QLatin1String("TR_DTCAD");
        // The country is chosen from PAISES: the row keeps CODIGO while the list shows NOME.
        // validaGravacao refuses a save while it is blank.
        if (cc.campo == QLatin1String("CodPais")) {
            cc.tipo = TipoControle::ComboLookup;
            cc.tabelaLookup = QStringLiteral("PAISES");
            cc.chaveLookup = QStringLiteral("CODIGO");
            cc.descricaoLookup = QStringLiteral("NOME");
        }
        c.campos.push_back(cc);
    }
    return c;
}

// Builds only the layout; the rows come in when compoeRelatorio is given the table. The emission
// date is taken at this moment, so the report is to be built anew for each print.
RelatorioGrafico relatorioTransportadoras()
{
    FonteItem titulo;
    titulo.pontos = 12;
    titulo.negrito = true;
    FonteItem negrito;
    negrito.negrito = true;
    FonteItem texto;
    texto.pontos = 8;
    // The left edges shared by the headings and the detail fields. Both use the same index, and
    // the heading loop counts to 5, so a new column needs an entry here, in titulos, in
    // detalhe.itens and in that count.
    const double colunas[] = {0, 50, 330, 470, 580};

    BandaRelatorio cabecalho;
    cabecalho.tipo = BandaRelatorio::Tipo::CabecalhoPagina;
    cabecalho.altura = 64;
    cabecalho.linhaNaBase = true;
    ItemRelatorio pagina = ItemRelatorio::rotulo(600, 24, QStringLiteral("Página : "));
    pagina.numeroPagina = true;
    cabecalho.itens = {
        ItemRelatorio::rotulo(0, 0, QStringLiteral("Relatório de Cadastro de Transportadoras"), titulo),
        ItemRelatorio::rotulo(600, 4, QStringLiteral("Emissão : ") + QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"))),
        pagina,
    };
    const char* titulos[] = {"Cod", "Nome", "Cidade", "Cnpj", "Fone / Fax"};
    for (int i = 0; i < 5; ++i)
        cabecalho.itens.push_back(ItemRelatorio::rotulo(colunas[i], 46, QString::fromLatin1(titulos[i]), negrito));

    BandaRelatorio detalhe;
    detalhe.altura = 16;
    auto campo = [](const char* nome) {
        // The name is converted once and kept by value in the returned function, which runs later,
        // for each row, after this lambda's argument is gone.
        return [n = QString::fromLatin1(nome)](DataSet& d) { return d[n].DisplayText(); };
    };
    detalhe.itens = {
        ItemRelatorio::campo(colunas[0], 0, campo("Tr_Codigo"), texto),
        ItemRelatorio::campo(colunas[1], 0, campo("TR_NOME"), texto),
        ItemRelatorio::campo(colunas[2], 0, campo("TR_CIDADE"), texto),
        ItemRelatorio::campo(colunas[3], 0, campo("TR_CGC"), texto),
        ItemRelatorio::campo(colunas[4], 0,
                             [](DataSet& d) {
                                 // The fax follows the telephone only when it holds something:
                                 // "3333" and "4444" print "3333 - 4444", while a fax of blanks
                                 // prints just "3333".
                                 const QString fax = d[QStringLiteral("TR_FAX")].AsString();
                                 return d[QStringLiteral("TR_FONE1")].DisplayText()
                                     + (fax.trimmed().isEmpty() ? QString() : QStringLiteral(" - ") + fax);
                             },
                             texto),
    };
    RelatorioGrafico r;
    r.titulo = QStringLiteral("Relatório de Cadastro de Transportadoras");
    r.bandas = {cabecalho, detalhe};
    return r;
}

namespace {
// The screen's configuration is configTranspor passed through comProposta with this logic class,
// which has the codigoProposto that works out the next code. Callers of configTranspor get the
// plain one.
ConfigCadastro configDaTela() { return comProposta<TransporLogica>(configTranspor()); }
} // namespace

TransporLogica::TransporLogica(Banco* banco) : CadastroLogica(configUnica<configDaTela>(), banco) {}

// The highest code comes straight from the database, so a search that narrows the list does not
// change it. With codes 3, 7 and 12 the result is 13; with no rows MAX is null, reads as 0 and
// gives 1.
int TransporLogica::codigoProposto()
{
    Banco& b = Tabela.banco();
    return b.escalar(QStringLiteral("SELECT MAX(%2) FROM %1").arg(b.nomeSql(kTabela), b.nomeSql(QStringLiteral("Tr_Codigo")))).toInt() + 1;
}

// Returns false, with the previous condition kept, for an index outside the choices or a code that
// does not convert. The new condition replaces the old one only after those tests, and the list
// then starts on its first row.
bool TransporLogica::pesquisaTransportadora(int campo, const QString& texto)
{
    if (campo < 0 || campo >= CamposPesquisaTranspor().size())
        return false;
    Banco& b = Tabela.banco();
    const QString coluna = b.nomeSql(Tabela.def().campo(QString::fromLatin1(CamposFiltro[campo]))->nome);
    QString condicao;
    QVariantList valores;
    if (!texto.isEmpty()) {
        // The code is compared for equality, so 12 does not bring 112; the other six fields look
        // for the text anywhere inside them. An empty text skips both and leaves no condition,
        // which lists everything.
        if (campo == 0) {
            const std::optional<QVariantList> codigo = chaveInteira(texto);
            if (!codigo)
                return false; // the list the user had stays on the screen
            condicao = coluna + QStringLiteral(" = ?");
            valores += *codigo;
        } else {
            // Case for case on both engines (SQLite's LIKE ignores ASCII case).
            condicao = dialeto::contem(b, coluna, QStringLiteral("?"));
            valores << texto;
        }
    }
    // The condition and its values are set together before the filter is built again, since
    // filtroExtra reads both during reaplicaFiltro.
    condicao_ = condicao;
    valores_ = valores;
    reaplicaFiltro();
    if (!Tabela.Active())
        return false;
    Tabela.First();
    return true;
}

// Joins the stored search to whatever condition the frame has already built. Both sides go in
// parentheses so that an OR in either cannot change the meaning, and the values are added at the
// end because the search's placeholder comes last.
void TransporLogica::filtroExtra(QString& condicao, QVariantList& valores)
{
    if (condicao_.isEmpty())
        return;
    condicao = condicao.isEmpty() ? condicao_ : QStringLiteral("(%1) AND (%2)").arg(condicao, condicao_);
    valores += valores_;
}

// Both codes are needed; a text of blanks counts as empty. The first one missing is told and stops
// the save, so the user meets one message at a time.
bool TransporLogica::validaGravacao()
{
    if (Tabela[QStringLiteral("CodMunic")].AsString().trimmed().isEmpty()) {
        dialogos().erro(QStringLiteral("Preenchimento obrigatório do codigo de município!"));
        return false;
    }
    if (Tabela[QStringLiteral("CodPais")].AsString().trimmed().isEmpty()) {
        dialogos().erro(QStringLiteral("Preenchimento obrigatório do codigo de pais!"));
        return false;
    }
    return true;
}

bool TransporLogica::BotaoGravarClick()
{
    if (!CadastroLogica::BotaoGravarClick())
        return false;
    // Taken right after the save, while the row is still the current one; rebuilding the filter
    // below may move the list elsewhere.
    const QVariant codigo = Tabela[QStringLiteral("Tr_Codigo")].Value();
    // Every carrier again, on the one saved.
    if (!condicao_.isEmpty()) {
        condicao_.clear();
        valores_.clear();
        reaplicaFiltro();
        // The condition has to go first: a carrier whose name was just changed may no longer match
        // the search and could not be found in the narrowed list.
        executaComAviso([&] { Tabela.Locate(QStringLiteral("Tr_Codigo"), codigo); });
    }
    Banco& b = Tabela.banco();
    // Runs on each successful save, whether or not a search was on, with the row picked out by its
    // code.
    ReplicaLinhas(b, LinhasDeTabela::comChave(b, kTabela, {QStringLiteral("Tr_Codigo")}, {codigo}), DestinoFilialCompartilhada());
    return true;
}

TFoCadTranspor::TFoCadTranspor(QWidget* parent) : FormCadastro(std::make_unique<TransporLogica>(), parent)
{
    auto* barra = new QHBoxLayout;
    barra->addWidget(new QLabel(QStringLiteral("Pesquisar em"), this));
    CbPesquisarEm = new QComboBox(this);
    CbPesquisarEm->setObjectName(QStringLiteral("CbPesquisarEm"));
    CbPesquisarEm->addItems(CamposPesquisaTranspor());
    CbPesquisarEm->setToolTip(QStringLiteral("Selecione aqui o campo onde será feita a pesquisa"));
    barra->addWidget(CbPesquisarEm);
    barra->addWidget(new QLabel(QStringLiteral("Pesquisar por"), this));
    EdPesquisarPor = new QLineEdit(this);
    EdPesquisarPor->setObjectName(QStringLiteral("EdPesquisarPor"));
    EdPesquisarPor->setToolTip(QStringLiteral("Digite aqui o valor a pesquisar no campo ao lado selecionado. Pressione ENTER "
                                              "no teclado para pesquisar"));
    // textEdited fires for the user's typing and not for setText, so writing the capitals back
    // does not call this again. setText sends the cursor to the end, hence the position is kept
    // and restored; otherwise a letter typed in the middle would throw the cursor to the end.
    connect(EdPesquisarPor, &QLineEdit::textEdited, this, [this](const QString& t) {
        const int pos = EdPesquisarPor->cursorPosition();
        EdPesquisarPor->setText(t.toUpper());
        EdPesquisarPor->setCursorPosition(pos);
    });
    connect(EdPesquisarPor, &QLineEdit::returnPressed, this, &TFoCadTranspor::BotaoPesquisaClick);
    barra->addWidget(EdPesquisarPor, 1);
    BotaoPesquisa = new QPushButton(QStringLiteral("Pesquisar"), this);
    BotaoPesquisa->setObjectName(QStringLiteral("BotaoPesquisa"));
    // In a dialog, Enter may press an auto-default button; here Enter in the search text is
    // already tied to the search through returnPressed.
    BotaoPesquisa->setAutoDefault(false);
    connect(BotaoPesquisa, &QPushButton::clicked, this, &TFoCadTranspor::BotaoPesquisaClick);
    barra->addWidget(BotaoPesquisa);
    if (auto* raiz = qobject_cast<QVBoxLayout*>(layout()))
        raiz->insertLayout(0, barra);

    BotaoImprimirLista = new QPushButton(QStringLiteral("Imprimir"), this);
    BotaoImprimirLista->setObjectName(QStringLiteral("BotaoImprimirLista"));
    BotaoImprimirLista->setAutoDefault(false);
    connect(BotaoImprimirLista, &QPushButton::clicked, this, &TFoCadTranspor::BotaoImprimirListaClick);
    // The row of buttons is found by looking for the one that holds BotaoFechar, and the print
    // button goes just before it. Items that are not horizontal rows give a null cast and are
    // passed over.
    for (int i = 0; i < layout()->count(); ++i)
        if (auto* linha = qobject_cast<QHBoxLayout*>(layout()->itemAt(i)->layout()); linha && linha->indexOf(BotaoFechar) >= 0)
            linha->insertWidget(linha->indexOf(BotaoFechar), BotaoImprimirLista);

    acrescentaPesquisaMunicipio(*this, QStringLiteral("EdCodMunic"), QStringLiteral("CodMunic"));

    Button15 = new QPushButton(QStringLiteral("W"), this);
    Button15->setObjectName(QStringLiteral("Button15"));
    Button15->setAutoDefault(false);
    Button15->setToolTip(QStringLiteral("Abre a pagina da receita estadual de acordo com a UF da transportadora. Permite "
                                        "consultar a situação diretamente na uf."));
    acrescentaNaLinha(QStringLiteral("EdEstado"), Button15);
    connect(Button15, &QPushButton::clicked, this, [this] {
        // Reads the state as it stands in the edit, so a state typed and not yet saved is the one
        // consulted.
        if (auto* e = qobject_cast<QLineEdit*>(controle(QStringLiteral("EdEstado"))))
            AbreConsultaSintegra(e->text().trimmed().toUpper());
    });
    auto ativa = [this] {
        // Searching and printing both move the table's cursor, so they are held back while a row
        // is being edited.
        const bool lista = !logica().editando();
        BotaoImprimirLista->setEnabled(lista);
        BotaoPesquisa->setEnabled(lista);
    };
    // The handler already in place is kept and called first; replacing it outright would cut off
    // whatever the frame does on a change of state. The direct call to ativa below sets the
    // buttons for the state the screen starts in.
    auto anterior = logica().aoMudarEstado;
    logica().aoMudarEstado = [anterior, ativa] {
        if (anterior)
            anterior();
        ativa();
    };
    ativa();
}

void TFoCadTranspor::BotaoPesquisaClick() { transportadora().pesquisaTransportadora(CbPesquisarEm->currentIndex(), EdPesquisarPor->text()); }

void TFoCadTranspor::BotaoImprimirListaClick()
{
    // Disabled while the report is composed and shown, so a second click cannot start another over
    // the same cursor.
    BotaoImprimirLista->setEnabled(false);
    const RelatorioGrafico r = relatorioTransportadoras();
    Table& t = logica().Tabela;
    executaComAviso([&] {
        // The rows the list holds now (a search narrows them); the list
        // comes back to its carrier.
        const QVariant atual = t.Active() && !t.IsEmpty() ? t[QStringLiteral("Tr_Codigo")].Value() : QVariant();
        const std::vector<PaginaPosta> paginas = compoeRelatorio(r, &t);
        if (atual.isValid())
            t.Locate(QStringLiteral("Tr_Codigo"), atual);
        mostraRelatorio(paginas, r.titulo);
    });
    BotaoImprimirLista->setEnabled(true);
}

} // namespace krav
