/*
 * Prints two client listings from CLIFOR, each set up by a dialog: the complete record, in name or
 * code order, and the listing grouped by city. A dialog copies its controls into its logic object,
 * which checks the code bounds, builds a ConfigListagem with the page layout and row test, and
 * hands ExecutaListagem a callback that opens the data. The logic object owns the Table or Query
 * behind that callback and drops it once the listing returns. In the city listing the layout's
 * groups and the query's ORDER BY are written separately and have to agree. A chooser in the same
 * dialog can narrow that listing to picked cities.
 */
#include "registries/rel_clientes.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formularios.h"
#include "data/modulos/dm_clifor.h"
#include "data/sessao.h"
#include "print/motor_impressao.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QVBoxLayout>

namespace krav {

namespace {

// Serves both as the window title and as the listing's audit text, so rewording it changes both.
const QString CaptionCompleto = QStringLiteral("Relatorio do Cadastro - Completo");
const QString CaptionPorCidade = QStringLiteral("Clientes por Cidade");

using C = CelulaListagem;

/// Inactive only when the flag says so: an empty flag is an active client,
/// as the registry reads it.
bool inativo(DataSet& d)
{
    const Field& f = d.FieldByName(QStringLiteral("Ativo"));
    return !f.IsNull() && !f.AsBoolean();
}

// Passed to se() for the CONC heading and for its value in the city listing, so that both depend
// on the same test. A change made for only one of them would leave a heading without values or the
// reverse.
bool mostraConceito()
{
    const int m = contexto().FatModNf;
    return m == 132 || m == 277;
}

QString texto(DataSet& d, const char* campo) { return d.FieldByName(QLatin1String(campo)).AsString(); }

/// Both code bounds as whole numbers, or the reason told to the user.
std::optional<std::pair<qint64, qint64>> limitesCodigo(const QString& ini, const QString& fim)
{
    // The start is checked first and a failure returns at once, so two bad bounds produce one
    // message, about the start. Callers take nullopt as "already reported" and simply stop.
    const auto a = limiteCodigo(ini);
    if (!a) {
        dialogos().erro(QStringLiteral("Código inicial inválido: informe um número inteiro."));
        return std::nullopt;
    }
    const auto b = limiteCodigo(fim);
    if (!b) {
        dialogos().erro(QStringLiteral("Código final inválido: informe um número inteiro."));
        return std::nullopt;
    }
    return std::make_pair(*a, *b);
}

/// Enter moves to the next control, as everywhere in the program.
class EnterAvanca : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* alvo, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent*>(e)->key();
            auto* w = qobject_cast<QWidget*>(alvo);
            // Push buttons are left out so that Enter still reaches them as a key press. For other
            // widgets the event is consumed by returning true; otherwise it would go on to
            // QDialog, where Enter presses the default button.
            if (w && !qobject_cast<QPushButton*>(w) && (k == Qt::Key_Return || k == Qt::Key_Enter)) {
                w->nextInFocusChain()->setFocus();
                return true;
            }
        }
        return QObject::eventFilter(alvo, e);
    }
};

// Call this after the last control is created: findChildren takes the descendants that exist at
// that moment, at any depth, and a widget added later would not get the filter. The filter object
// is a child of the window and is destroyed with it.
void instalaEnter(QWidget& janela)
{
    auto* filtro = new EnterAvanca(&janela);
    for (QWidget* w : janela.findChildren<QWidget*>())
        w->installEventFilter(filtro);
}

// Uses the widget's present size, so adjustSize() or resize() has to come first. The available
// geometry leaves out areas such as a taskbar.
void centraNaTela(QWidget& w)
{
    if (const QScreen* s = QGuiApplication::primaryScreen())
        w.move(s->availableGeometry().center() - w.rect().center());
}

} // namespace

// Accepts one to nine ASCII digits after trimming: " 42 " gives 42, while an empty text, "-1",
// "4a" and "1234567890" give nullopt. Nine digits at most means the conversion cannot overflow.
std::optional<qint64> limiteCodigo(const QString& texto)
{
    static const QRegularExpression digitos(QStringLiteral("^[0-9]{1,9}$"));
    const QString t = texto.trimmed();
    if (!digitos.match(t).hasMatch())
        return std::nullopt;
    return t.toLongLong();
}

// Handed to the configuration as a function, not as a finished text, so SistemaDuplicata is read
// whenever the title is asked for.
QString tituloRelCadCliFor()
{
    return QStringLiteral("RELATORIO DE ")
           + (contexto().SistemaDuplicata == QLatin1String("1") ? QStringLiteral("FORNECEDORES")
                                                                : QStringLiteral("CLIENTES"));
}

ConfigListagem configRelCadCliFor()
{
    // The first number of a cell is its print column. A field and its heading are placed
    // independently, and some differ by a column (CIDADE at 90, its value at 89), so moving one
    // does not move the other.
    ConfigListagem c;
    c.largura = 132;
    c.titulo = tituloRelCadCliFor;
    c.cabecalho = {
        {C::texto(1, "CODIGO"), C::texto(8, "NOME"), C::texto(49, "ENDERECO"), C::texto(90, "CIDADE"),
         C::texto(111, "CEP"), C::texto(121, "UF"), C::texto(124, "DAT.CAD.")},
        {C::texto(8, "FANTASIA"), C::texto(49, "ENDERECO COBRANCA"), C::texto(90, "CIDADE COBRANCA"),
         C::texto(111, "CEP COBR."), C::texto(122, "UF"), C::texto(125, "COD.CONC")},
        {C::texto(8, "CGC"), C::texto(26, "INSCRICAO EST."), C::texto(41, "CX.POST"), C::texto(49, "ENDERECO ENTREGA"),
         C::texto(90, "CIDADE ENTREGA"), C::texto(111, "CEP ENTR."), C::texto(122, "UF")},
        {C::texto(8, "ICM"), C::texto(14, "TELE"), C::texto(29, "FAX"), C::texto(44, "TELEFONE-1"),
         C::texto(59, "TELEFONE-2"), C::texto(73, "ULT.COMPR."), C::texto(91, "VALOR COMPR."),
         C::texto(112, "COMPRA MAIOR")},
        {C::texto(8, "COMIS"), C::texto(14, "VEND.1"), C::texto(21, "VEND.2"), C::texto(28, "REGIAO"),
         C::texto(35, "BANCO"), C::texto(44, "CONTATO"), C::texto(65, "OBSERVACOES")},
        LinhaListagem::tracos(),
        LinhaListagem::branco(),
    };
    // Five lines per client. linhasTestadas below repeats that count, so adding or removing a line
    // here means changing it too. The "%6.6d" format pads codes with zeros: 42 prints as 000042 in
    // columns 1 to 6, clear of the name at 8.
    c.registro = {
        {C::formato(1, "Cod_Clifor", "%6.6d"), C::campo(8, "Nome"),
         C::expressao(49, [](DataSet& d) { return texto(d, "Endereco").trimmed() + texto(d, "Numero"); }),
         C::campo(89, "Cidade"), C::campo(111, "Cod_Cepend"), C::campo(120, "Estado"), C::data(123, "Data_Cad")},
        {C::campo(8, "Fantasia"),
         C::expressao(49, [](DataSet& d) { return texto(d, "End_Cob").trimmed() + texto(d, "Num_Cob"); }),
         C::campo(90, "Cid_Cob"), C::campo(111, "Cod_Cepcob"), C::campo(122, "Est_Cob")},
        {C::campo(8, "CGC"), C::campo(27, "Insc_Est"), C::campo(49, "End_Ent"), C::campo(90, "Cid_Ent"),
         C::campo(111, "Cod_CepEnt"), C::campo(122, "Est_Ent")},
        {C::campo(28, "Fax"),
         C::expressao(43, [](DataSet& d) { return texto(d, "DDDFone1") + texto(d, "Telefone1"); }),
         C::expressao(58, [](DataSet& d) { return texto(d, "DDDFone2") + texto(d, "Telefone2"); }),
         C::data(73, "Data_Ultc"), C::formato(82, "Valor_Ultc", "%14.2n"), C::formato(103, "Maior_Com", "%14.2n")},
        {C::formato(13, "Cod_Vend1", "%6.6d"), C::campo(43, "Nom_Contat"), C::campo(64, "Observacao")},
    };
    // The whole block must fit: a block that would pass the page's last row
    // starts the next page instead of losing its last row.
    c.linhasTestadas = 5;
    c.margemInferior = 0;
    // The listing by city uses the opposite order of these two steps.
    c.ordem = ConfigListagem::Ordem::ConfirmaEDepoisConfigura;
    c.janelaAuditoria = QStringLiteral("FoRelCadCliFor");
    c.textoAuditoria = CaptionCompleto;
    return c;
}

ConfigListagem configRelClientesPorCidade(bool porEstado)
{
    ConfigListagem c;
    c.largura = 136;
    c.titulo = [] { return QStringLiteral("RELATORIO DE CLIENTES POR CIDADE: "); };
    c.cabecalho = {
        {C::texto(5, "CODIGO"), C::texto(12, "NOME"), C::texto(53, "TELEFONE"), C::texto(74, "CONTATO"),
         C::texto(91, "ENDERECO")},
        {C::texto(53, "BAIRRO"), C::texto(74, "CGC"), C::texto(91, "INS.ESTADUAL"),
         C::texto(109, "CONC").se(mostraConceito), C::texto(126, "ULT.COMPRA")},
        LinhaListagem::tracos(),
    };
    // The key joins city and state, so cities of the same name in two states have different keys
    // and each gets its own heading.
    const GrupoListagem cidade{
        [](DataSet& d) { return texto(d, "Cidade") + texto(d, "Estado"); },
        {{C::expressao(3, [](DataSet& d) {
            return QStringLiteral("CIDADE: ") + texto(d, "Cidade") + QStringLiteral(" / ") + texto(d, "Estado");
        })}}};
    // The state group has to be pushed before the city group to be the outer one. This matches
    // preparaConsulta, which sorts by state first when separaPorEstado is set; btnOK's counterpart
    // Button1Click passes that same flag here.
    if (porEstado)
        c.grupos.push_back({[](DataSet& d) { return texto(d, "Estado"); },
                            {{C::expressao(1, [](DataSet& d) { return QStringLiteral("ESTADO: ") + texto(d, "Estado"); })}}});
    c.grupos.push_back(cidade);
    c.registro = {
        {C::formato(5, "Cod_Clifor", "%6.6d"), C::campo(12, "Nome"), C::campo(53, "DDDFone1"),
         C::campo(58, "Telefone1"), C::campo(74, "Nom_Contat"),
         C::expressao(91, [](DataSet& d) { return texto(d, "Endereco") + QStringLiteral(", ") + texto(d, "Numero"); })},
        {C::campo(53, "Bairro"), C::campo(74, "Cgc"), C::campo(91, "Insc_Est"),
         C::expressao(109, [](DataSet& d) { return texto(d, "Msg_Tela_Conc").left(15); }).se(mostraConceito),
         C::data(126, "Data_Ultc")},
    };
    c.linhasTestadas = 1;
    c.margemInferior = 4;
    c.ordem = ConfigListagem::Ordem::ConfiguraEDepoisConfirma;
    return c;
}

// ---- complete listing ----------------------------------------------------------

DataSet& RelCadCliForLogica::abreDados(qint64 codIni, qint64 codFim)
{
    registraTabelasClifor();
    // Replaces the table of an earlier call, so a reference returned before is no longer valid.
    // The one returned now lasts until the next call or until btnOKClick resets the pointer.
    clifor_ = std::make_unique<Table>(QStringLiteral("CLIFOR"), &bancoEmpresa());
    const int filial = contexto().FilialAtual;
    // In code order the range covers branch and code together, so neither a filter nor the name
    // bounds are used. This is why the dialog disables the name edits according to the order.
    if (ordem == Codigo) {
        clifor_->SetRange({filial, codIni}, {filial, codFim});
    } else {
        // Here the range values are names, so branch and code cannot be part of it and go to the
        // filter instead. With names from "B" and codes 1 to 500, the range starts the cursor at
        // "B" and the filter keeps this branch's codes 1 to 500.
        clifor_->SetIndexName(QStringLiteral("Nome do Cliente/Fornecedo"));
        // Byte order puts accented names after any run of "Z": a bound
        // left as it came is no bound at all.
        QVariantList inicio, fim;
        if (nomeInicial != NomeInicialPadrao && !nomeInicial.isEmpty())
            inicio << nomeInicial;
        if (nomeFinal != NomeFinalPadrao)
            fim << nomeFinal;
        // One side may be an empty list, which stands for the bound that was not given. With
        // neither bound, no range is set at all and the whole index is walked.
        if (!inicio.isEmpty() || !fim.isEmpty())
            clifor_->SetRange(inicio, fim);
        clifor_->SetFilter(QStringLiteral("Filial = ? AND Cod_Clifor >= ? AND Cod_Clifor <= ?"),
                           {filial, codIni, codFim});
        clifor_->SetFiltered(true);
    }
    // Opened last, after index, range and filter are in place.
    clifor_->Open();
    return *clifor_;
}

// False means a code bound was refused and nothing was run. True means only that the bounds were
// valid and ExecutaListagem returned; its outcome is not looked at here.
bool RelCadCliForLogica::btnOKClick(MotorImpressao& motor)
{
    const auto codigos = limitesCodigo(codigoInicial, codigoFinal);
    if (!codigos)
        return false;
    ConfigListagem config = configRelCadCliFor();
    // The row test is set only when inactive clients are to be left out; otherwise the
    // configuration keeps its default.
    if (!imprimeInativos)
        config.imprime = [](DataSet& d) { return !inativo(d); };
    // The table is opened inside the callback, when ExecutaListagem asks for it, not before. The
    // captures are by reference, so the callback must not be kept beyond this call.
    ExecutaListagem(motor, config, [&]() -> DataSet& { return abreDados(codigos->first, codigos->second); });
    // Must follow the listing, which reads through the reference that abreDados returned.
    clifor_.reset();
    return true;
}

// ---- city chooser ------------------------------------------------------------

void EscolhaCidades::carrega(Banco& banco)
{
    registraTabelasClifor();
    // The SELECT below goes straight to the engine, so the table has to be ensured first.
    banco.garanteTabela(QStringLiteral("Clifor"));
    // Only the available cities are reloaded; those already chosen stay as they are.
    disponiveis.clear();
    // No branch condition: the list holds the cities of all branches, while the listing reads only
    // the current one. A chosen city can therefore print no clients.
    QSqlQuery q = banco.executa(QStringLiteral("SELECT DISTINCT CIDADE FROM Clifor WHERE CIDADE IS NOT NULL ORDER BY CIDADE"));
    while (q.next())
        disponiveis << q.value(0).toString();
    atual = 0;
}

// Adds the current city, then steps to the next, so repeated calls walk down the list. With A, B,
// C and atual 0, two calls choose A and B and leave atual at 2. A city already chosen is not added
// twice, but the step is still made; at the last city atual stays put.
void EscolhaCidades::adiciona()
{
    // atual comes from the grid's currentRow(), which is -1 when no row is selected.
    if (atual < 0 || atual >= disponiveis.size())
        return;
    // Chosen names are held cut to 40 characters, here and in adicionaTodas. filtro() makes the
    // same cut before comparing, so the three have to change together.
    const QString c = disponiveis[atual].left(40);
    if (!escolhidas.contains(c))
        escolhidas << c;
    if (atual + 1 < disponiveis.size())
        ++atual;
}

// Replaces the earlier choice rather than adding to it, so the result follows the order of the
// available list.
void EscolhaCidades::adicionaTodas()
{
    escolhidas.clear();
    for (const QString& c : disponiveis)
        escolhidas << c.left(40);
}

void EscolhaCidades::remove(int i)
{
    // The grid gives -1 when nothing is selected; the call then does nothing.
    if (i >= 0 && i < escolhidas.size())
        escolhidas.removeAt(i);
}

// Moves atual to the first city beginning with the text, ignoring case. Without a match atual
// keeps its place, so a mistyped letter does not lose the position; an emptied text goes back to
// the first city.
void EscolhaCidades::localiza(const QString& texto)
{
    for (int i = 0; i < disponiveis.size(); ++i)
        if (disponiveis[i].startsWith(texto, Qt::CaseInsensitive)) {
            atual = i;
            return;
        }
}

// An empty result means "no city condition", and it arises in two ways: nothing was chosen, or
// everything was. With A, B, C available, choosing A and B returns those two, while choosing all
// three returns an empty list. Dropping the condition in that last case also lets in clients whose
// city is NULL, which an IN list of names would leave out.
QStringList EscolhaCidades::filtro() const
{
    QStringList todas;
    for (const QString& c : disponiveis)
        todas << c.left(40);
    todas.removeDuplicates();
    for (const QString& c : todas)
        if (!escolhidas.contains(c))
            return escolhidas;
    return {};
}

// ---- listing by city -----------------------------------------------------------

Query& RelClientesPorCidadeLogica::preparaConsulta(qint64 codIni, qint64 codFim)
{
    registraTabelasClifor();
    Banco& banco = bancoEmpresa();
    // Both tables are named in the SQL text below, so both are ensured before it can run.
    banco.garanteTabela(QStringLiteral("Clifor"));
    banco.garanteTabela(QStringLiteral("Conceito"));
    consulta_ = std::make_unique<Query>(&banco);
    // The LEFT JOIN keeps clients that have no matching Conceito row; their Msg_Tela_Conc is NULL
    // and prints as blank.
    QString sql = QStringLiteral(
        "SELECT c.*, k.MSG_TELA AS Msg_Tela_Conc FROM Clifor c LEFT JOIN Conceito k ON k.Cod_Conc = c.Cod_Conc "
        "WHERE c.Filial = :CodFil AND c.Cod_Clifor >= :CodIni AND c.Cod_Clifor <= :CodFim");
    // Byte order puts accented names after any run of "z": a bound left as
    // it came is no bound at all.
    const bool cidadeAte = cidadeFinal != CidadeFinalPadrao;
    const bool nomeAte = nomeFinal != NomeFinalPadrao;
    // An empty start is no bound (and would reach the engine as NULL).
    const bool cidadeDe = !cidadeInicial.isEmpty();
    const bool nomeDe = !nomeInicial.isEmpty();
    // COALESCE matters most for the upper bounds: NULL <= 'M' is not true in SQL, so a client
    // without a city would vanish as soon as an end city was typed. Read as an empty text, it
    // stays below the bound.
    if (cidadeDe)
        sql += QStringLiteral(" AND COALESCE(c.CIDADE, '') >= :CidIni");
    if (cidadeAte)
        sql += QStringLiteral(" AND COALESCE(c.CIDADE, '') <= :CidFim");
    if (nomeDe)
        sql += QStringLiteral(" AND COALESCE(c.NOME, '') >= :NomeIni");
    if (nomeAte)
        sql += QStringLiteral(" AND COALESCE(c.NOME, '') <= :NomeFim");
    const QStringList escolhidas = cidades.filtro();
    if (!escolhidas.isEmpty()) {
        QStringList nomes;
        // One placeholder per city, with the values bound further down: two cities give IN (:Cid0,
        // :Cid1). The numbers keep these names apart from CidIni and CidFim.
        for (int i = 0; i < escolhidas.size(); ++i)
            nomes << QStringLiteral(":Cid%1").arg(i);
        sql += QStringLiteral(" AND COALESCE(c.CIDADE, '') IN (") + nomes.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    // The leading columns have to follow the groups of configRelClientesPorCidade, or a city or
    // state would come up in several separate runs, each with its heading. The code at the end
    // fixes the order of clients with equal names.
    sql += separaPorEstado
               ? QStringLiteral(" ORDER BY COALESCE(c.ESTADO, ''), COALESCE(c.CIDADE, ''), COALESCE(c.NOME, ''), c.Cod_Clifor")
               : QStringLiteral(" ORDER BY COALESCE(c.CIDADE, ''), COALESCE(c.ESTADO, ''), COALESCE(c.NOME, ''), c.Cod_Clifor");
    consulta_->SetSQL(sql);
    consulta_->ParamByName(QStringLiteral("CodFil"), contexto().FilialAtual);
    consulta_->ParamByName(QStringLiteral("CodIni"), codIni);
    consulta_->ParamByName(QStringLiteral("CodFim"), codFim);
    // The same four flags decide both the condition in the text and the binding here, so a
    // parameter is bound exactly when its placeholder exists. A new condition needs both halves.
    if (cidadeDe)
        consulta_->ParamByName(QStringLiteral("CidIni"), cidadeInicial);
    if (cidadeAte)
        consulta_->ParamByName(QStringLiteral("CidFim"), cidadeFinal);
    if (nomeDe)
        consulta_->ParamByName(QStringLiteral("NomeIni"), nomeInicial);
    if (nomeAte)
        consulta_->ParamByName(QStringLiteral("NomeFim"), nomeFinal);
    for (int i = 0; i < escolhidas.size(); ++i)
        consulta_->ParamByName(QStringLiteral("Cid%1").arg(i), escolhidas[i]);
    // Returned with its parameters bound but not yet open; Button1Click opens it.
    return *consulta_;
}

bool RelClientesPorCidadeLogica::Button1Click(MotorImpressao& motor)
{
    const auto codigos = limitesCodigo(codigoInicial, codigoFinal);
    if (!codigos)
        return false;
    ConfigListagem config = configRelClientesPorCidade(separaPorEstado);
    // The state is tested row by row instead of in the SQL. Surrounding blanks are dropped but the
    // comparison is exact, so "sp" does not match "SP"; an empty state lets every state through.
    const QString uf = estado.trimmed();
    const bool inativos = imprimeInativos;
    // The state and the flag are captured by value, so the test does not depend on the logic
    // object's fields while the listing runs.
    config.imprime = [uf, inativos](DataSet& d) {
        if (!uf.isEmpty() && uf != texto(d, "Estado"))
            return false;
        return inativos || !inativo(d);
    };
    ExecutaListagem(motor, config, [&]() -> DataSet& {
        Query& q = preparaConsulta(codigos->first, codigos->second);
        q.Open();
        return q;
    });
    // Only after the listing has finished, since it reads from this query.
    consulta_.reset();
    return true;
}

// ---- screens -------------------------------------------------------------------

TFoRelCadCliFor::TFoRelCadCliFor(QWidget* pai) : QDialog(pai)
{
    setObjectName(QStringLiteral("FoRelCadCliFor"));
    setWindowTitle(CaptionCompleto);
    // Closing destroys the dialog together with its logic object, so it has to be created with
    // new, as the registered factories do.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* form = new QFormLayout(this);
    ComboBox1 = new QComboBox(this);
    // The item's position is stored directly as logica.ordem, which abreDados compares with
    // Codigo. Reordering or inserting items would change the meaning of the choice.
    ComboBox1->addItems({QStringLiteral("Alfabetica"), QStringLiteral("Codigo")});
    EdNomeIni = new QLineEdit(logica.nomeInicial, this);
    EdNomeFim = new QLineEdit(logica.nomeFinal, this);
    EdCodIni = new QLineEdit(logica.codigoInicial, this);
    EdCodFim = new QLineEdit(logica.codigoFinal, this);
    // Six characters match the six-digit code column of the listing; limiteCodigo itself would
    // take up to nine.
    for (QLineEdit* e : {EdCodIni, EdCodFim})
        e->setMaxLength(6);
    CbInativos = new QCheckBox(QStringLiteral("Imprimir inativos"), this);
    CbInativos->setChecked(logica.imprimeInativos);
    btnOK = new QPushButton(QStringLiteral("Imprimir"), this);
    btnCancelar = new QPushButton(QStringLiteral("Fechar"), this);
    form->addRow(QStringLiteral("Ordem"), ComboBox1);
    form->addRow(QStringLiteral("Nome inicial"), EdNomeIni);
    form->addRow(QStringLiteral("Nome Final"), EdNomeFim);
    form->addRow(QStringLiteral("Codigo inicial"), EdCodIni);
    form->addRow(QStringLiteral("Codigo final"), EdCodFim);
    form->addRow(CbInativos);
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(btnOK);
    botoes->addWidget(btnCancelar);
    form->addRow(botoes);
    // Connected after the items were added, because adding the first one already emits
    // currentIndexChanged.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::close);
    // The order of these three calls counts: the filter needs all the controls to exist, and
    // centring needs the final size.
    instalaEnter(*this);
    adjustSize();
    centraNaTela(*this);
}

void TFoRelCadCliFor::ComboBox1Change()
{
    // Has to be set first, as nomesHabilitados() answers for the order held in the logic object.
    logica.ordem = ComboBox1->currentIndex();
    EdNomeIni->setEnabled(logica.nomesHabilitados());
    EdNomeFim->setEnabled(logica.nomesHabilitados());
}

void TFoRelCadCliFor::btnOKClick()
{
    // Read again here because ComboBox1Change runs only when the selection changes; a user who
    // keeps the first item never triggers it.
    logica.ordem = ComboBox1->currentIndex();
    logica.nomeInicial = EdNomeIni->text();
    logica.nomeFinal = EdNomeFim->text();
    logica.codigoInicial = EdCodIni->text();
    logica.codigoFinal = EdCodFim->text();
    logica.imprimeInativos = CbInativos->isChecked();
    // After a refused code the dialog stays open with the texts as typed.
    if (logica.btnOKClick(motorImpressao()))
        close();
}

TfoRelClientesPorCidade::TfoRelClientesPorCidade(QWidget* pai) : QDialog(pai)
{
    setObjectName(QStringLiteral("foRelClientesPorCidade"));
    setWindowTitle(CaptionPorCidade);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* linha = new QHBoxLayout(this);
    auto* esquerda = new QWidget(this);
    auto* form = new QFormLayout(esquerda);
    // Each call also appends a form row, so the order of the calls below is the order on screen. A
    // max of 0 leaves the edit's default length limit.
    auto edit = [&](const QString& rotulo, const QString& valor, int max) {
        auto* e = new QLineEdit(valor, esquerda);
        if (max > 0)
            e->setMaxLength(max);
        form->addRow(rotulo, e);
        return e;
    };
    EdCodIni = edit(QStringLiteral("Codigo Inicial"), logica.codigoInicial, 6);
    EdCodFim = edit(QStringLiteral("Codigo Final"), logica.codigoFinal, 6);
    EdCidIni = edit(QStringLiteral("Cidade Inicial"), logica.cidadeInicial, 0);
    EdCidFim = edit(QStringLiteral("Cidade Final"), logica.cidadeFinal, 0);
    EdNomeIni = edit(QStringLiteral("Nome inicial"), logica.nomeInicial, 0);
    EdNomeFim = edit(QStringLiteral("Nome Final"), logica.nomeFinal, 0);
    EdEstado = edit(QStringLiteral("Estado"), logica.estado, 2);
    CbInativos = new QCheckBox(QStringLiteral("Imprimir Inativos"), esquerda);
    CbInativos->setChecked(true);
    CbPorEstado = new QCheckBox(QStringLiteral("Separar Clientes por Estado"), esquerda);
    form->addRow(CbInativos);
    form->addRow(CbPorEstado);
    Button1 = new QPushButton(QStringLiteral("Ok"), esquerda);
    Button2 = new QPushButton(QStringLiteral("Cancelar"), esquerda);
    Btn_FiltroCidades = new QPushButton(QStringLiteral(">>"), esquerda);
    Btn_FiltroCidades->setToolTip(
        QStringLiteral("Exibe filtro por cidades (permite selecionar algumas cidades para filtro)"));
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(Button1);
    botoes->addWidget(Button2);
    botoes->addWidget(Btn_FiltroCidades);
    form->addRow(botoes);
    linha->addWidget(esquerda);

    PainelCidades = new QWidget(this);
    auto* painel = new QHBoxLayout(PainelCidades);
    auto* lista1 = new QVBoxLayout;
    EdLocalizar = new QLineEdit(PainelCidades);
    EdLocalizar->setToolTip(QStringLiteral("Procurar por cidade..."));
    lista1->addWidget(new QLabel(QStringLiteral("Localizar"), PainelCidades));
    lista1->addWidget(EdLocalizar);
    DBGrid1 = new QListWidget(PainelCidades);
    lista1->addWidget(DBGrid1);
    auto* meio = new QVBoxLayout;
    auto* btAdd = new QPushButton(QStringLiteral(">"), PainelCidades);
    auto* btTodas = new QPushButton(QStringLiteral(">>"), PainelCidades);
    auto* btLimpa = new QPushButton(QStringLiteral("<<"), PainelCidades);
    auto* btRemove = new QPushButton(QStringLiteral("<"), PainelCidades);
    for (QPushButton* b : {btAdd, btTodas, btLimpa, btRemove})
        meio->addWidget(b);
    auto* lista2 = new QVBoxLayout;
    lista2->addWidget(new QLabel(QStringLiteral("Cidades selecionadas para filtrar :"), PainelCidades));
    DBGrid2 = new QListWidget(PainelCidades);
    lista2->addWidget(DBGrid2);
    painel->addLayout(lista1);
    painel->addLayout(meio);
    painel->addLayout(lista2);
    PainelCidades->hide();
    linha->addWidget(PainelCidades);

    auto adiciona = [this] {
        // The user may have clicked another row since the last refresh, so the grid's row is
        // copied into atual before adding. mostraCidades then selects the next city.
        logica.cidades.atual = DBGrid1->currentRow();
        logica.cidades.adiciona();
        mostraCidades();
    };
    auto remove = [this] {
        logica.cidades.remove(DBGrid2->currentRow());
        mostraCidades();
    };
    connect(btAdd, &QPushButton::clicked, this, adiciona);
    connect(DBGrid1, &QListWidget::itemDoubleClicked, this, adiciona);
    connect(btTodas, &QPushButton::clicked, this, [this] {
        logica.cidades.adicionaTodas();
        mostraCidades();
    });
    connect(btLimpa, &QPushButton::clicked, this, [this] {
        logica.cidades.limpa();
        mostraCidades();
    });
    connect(btRemove, &QPushButton::clicked, this, remove);
    connect(DBGrid2, &QListWidget::itemDoubleClicked, this, remove);
    connect(EdLocalizar, &QLineEdit::textChanged, this, [this](const QString& t) {
        logica.cidades.localiza(t);
        DBGrid1->setCurrentRow(logica.cidades.atual);
    });
    connect(Btn_FiltroCidades, &QPushButton::clicked, this, [this] { Btn_FiltroCidadesClick(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::close);
    instalaEnter(*this);
    // The width without the city panel, the same as when Btn_FiltroCidadesClick hides it. It is
    // set before centring, which uses the size.
    resize(355, sizeHint().height());
    centraNaTela(*this);
    logica.cidades.carrega(bancoEmpresa());
    mostraCidades();
}

// Rebuilds both lists from the logic object, which holds the real state. Clearing loses the
// selection, so the left one is restored from atual; the right one is left without a current row,
// and removing again needs a new selection.
void TfoRelClientesPorCidade::mostraCidades()
{
    DBGrid1->clear();
    DBGrid1->addItems(logica.cidades.disponiveis);
    DBGrid1->setCurrentRow(logica.cidades.atual);
    DBGrid2->clear();
    DBGrid2->addItems(logica.cidades.escolhidas);
}

void TfoRelClientesPorCidade::Btn_FiltroCidadesClick()
{
    // isHidden() reports the panel's own hidden state, regardless of whether the dialog itself is
    // on screen.
    if (PainelCidades->isHidden()) {
        // Saved before the move below, so that hiding the panel can put the dialog back where it
        // was. If the user drags the widened window, that move is lost on hiding.
        posicaoAnterior_ = pos();
        PainelCidades->show();
        // Makes the layout take in the newly shown panel before the window is moved and widened.
        layout()->activate();
        move(40, y());
        resize(845, height());
        Btn_FiltroCidades->setText(QStringLiteral("<<"));
        Btn_FiltroCidades->setToolTip(QStringLiteral("Oculta filtro por cidades"));
    } else {
        PainelCidades->hide();
        layout()->activate();  // the narrower minimum, before the resize
        move(posicaoAnterior_);
        resize(355, height());
        Btn_FiltroCidades->setText(QStringLiteral(">>"));
        Btn_FiltroCidades->setToolTip(
            QStringLiteral("Exibe filtro por cidades (permite selecionar algumas cidades para filtro)"));
    }
}

void TfoRelClientesPorCidade::Button1Click()
{
    logica.codigoInicial = EdCodIni->text();
    logica.codigoFinal = EdCodFim->text();
    logica.cidadeInicial = EdCidIni->text();
    logica.cidadeFinal = EdCidFim->text();
    logica.nomeInicial = EdNomeIni->text();
    logica.nomeFinal = EdNomeFim->text();
    logica.estado = EdEstado->text();
    logica.imprimeInativos = CbInativos->isChecked();
    logica.separaPorEstado = CbPorEstado->isChecked();
    if (logica.Button1Click(motorImpressao()))
        close();
}

// Each factory returns a new dialog without a parent. Nothing here deletes it; WA_DeleteOnClose
// does so when it closes.
void registraFormulariosRelClientes()
{
    formularios().registra(QStringLiteral("TFoRelCadCliFor"), [] { return new TFoRelCadCliFor; });
    formularios().registra(QStringLiteral("TfoRelClientesPorCidade"), [] { return new TfoRelClientesPorCidade; });
}

} // namespace krav
