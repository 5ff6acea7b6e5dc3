/*
 * Runs a lookup list from SQL fragments and turns the rows picked from it into a comma-separated
 * result. The constructor settles the select part, grid columns and search entries; montaConsulta
 * then combines those fragments with the search text, and BtnLocalizaClick runs the outcome in
 * QLista. Picks go into JSel, keyed by the request's campoChave, and Btn_selClick joins those
 * keys. The title order and the set of integer search entries live on between searches, the latter
 * being learned from the last list that opened. FormShow has to open the list before preSeleciona
 * can match codes, since that method gives up on a closed list.
 */
#include "print/selecao_multipla.h"

#include "core/dialogos.h"
#include "core/formato.h"
#include "data/busca_texto.h"
#include "data/erros.h"
#include "services/tabelas_servicos.h"

#include <QHash>

namespace krav {

namespace {

// The aliases Codigo and Descricao are required: adding a row and preselecting read the fields by
// those names. The other columns are the ones the ESTPROMA entry of tiposLista shows, so a column
// added there must be selected here too.
const QString ListaProdutos = QStringLiteral(
    "SELECT Cod_Reduz as Codigo, Nome1 as Descricao,Unid_Pad, Marca, Referencia, Filial, Situacao, RefFornec, "
    "NOME2, LOCALIZA  FROM Estproma ");
// Carries the same two aliases, and the columns that the CLIFOR entry of tiposLista shows in the
// grid.
const QString ListaClientes = QStringLiteral(
    " SELECT Cod_Clifor as Codigo, Nome as Descricao, FANTASIA, CIDADE, BAIRRO, ENDERECO, COMPLEMENTO, CGC, "
    "TELEFONE1, E_Mail, Observacao, Observa2  FROM Clifor");

/// The grid of each kind of list, known by the table its select part names.
struct TipoLista {
    const char* tabela;
    // Needed because the table is found by substring: a select on ESTPROMANCM also contains
    // ESTPROMA, and this name keeps it out of the product entry. Null when there is nothing to
    // rule out.
    const char* exceto; ///< a longer table name that is another kind
    int larguraCodigo;
    int larguraDescricao;
    std::vector<ColunaListaSelecao> extras;
    // When true, the extras are also offered as search columns; otherwise only Codigo and
    // Descricao are.
    bool pesquisaveis;
};

const std::vector<TipoLista>& tiposLista()
{
    // Built once, on the first call. The constructor stops at the first entry that matches, so the
    // order of the entries matters whenever a select text contains more than one of these names.
    static const std::vector<TipoLista> tipos = {
        {"ESTPROMANCM", nullptr, 100, 390, {}, false},
        {"ESTPROMA", "ESTPROMANCM", 0, 0,
         {{"Unid_Pad", {}, 30}, {"Marca", {}, 100}, {"Referencia", {}, 100}, {"RefFornec", {}, 100},
          {"NOME2", {}, 100}, {"LOCALIZA", {}, 100}},
         true},
        {"CARIMBO", nullptr, 0, 100,
         {{"CAR_DESC1", "Linha 1", 100}, {"CAR_DESC2", "Linha 2", 125}, {"CAR_DESC3", "Linha 3", 125},
          {"CAR_DESC4", "Linha 4", 125}, {"CAR_DESC5", "Linha 5", 125}, {"CAR_DESC6", "Linha 6", 125}},
         true},
        {"CONTASREFERENCIAL", nullptr, 0, 0,
         {{"DtInicioValidade", "Inicio Validade", 70}, {"DtFimValidade", "Fim Validade", 70}, {"Tipo", "Tipo", 20}},
         false},
        {"TABISENCAOOUTRASICMSRS", nullptr, 0, 0,
         {{"Tipo", "Tipo", 35}, {"ValidadeInicial", "Inicio Validade", 70}, {"ValidadeFinal", "Fim Validade", 70}},
         false},
        {"CLIFOR", nullptr, 0, 0,
         {{"FANTASIA", {}, 100}, {"CIDADE", {}, 125}, {"BAIRRO", {}, 125}, {"ENDERECO", {}, 175},
          {"COMPLEMENTO", {}, 120}, {"CGC", {}, 100}, {"TELEFONE1", {}, 100}, {"E_Mail", {}, 100},
          {"Observacao", {}, 100}, {"Observa2", {}, 100}},
         true},
    };
    return tipos;
}

bool contemTabela(const QString& select, const TipoLista& t)
{
    // Only the select text is folded to upper case, so the names in the table must be written in
    // upper case to match.
    const QString s = select.toUpper();
    return s.contains(QLatin1String(t.tabela)) && !(t.exceto && s.contains(QLatin1String(t.exceto)));
}

bool tipoInteiro(TipoCampo t)
{
    return t == TipoCampo::Smallint || t == TipoCampo::Integer || t == TipoCampo::AutoInc;
}

QString rotulo(const Field& f) { return f.DisplayLabel.isEmpty() ? f.FieldName() : f.DisplayLabel; }

/// The where part with one more condition.
QString comCondicao(const QString& wherePart, const QString& condicao)
{
    // Decides between opening a where part and extending one: an empty or blank part gives " Where
    // X = 1", while " Where Filial = 2" becomes " Where Filial = 2 and X = 1".
    if (wherePart.trimmed().isEmpty())
        return QStringLiteral(" Where ") + condicao;
    return wherePart + QStringLiteral(" and ") + condicao;
}

void defineParametros(Query& q, const QVariantMap& parametros)
{
    // Names the statement does not use are skipped, so the caller's whole parameter map can be
    // offered to a statement that needs only some of it.
    const QStringList nomes = q.ParamNames();
    for (auto it = parametros.cbegin(); it != parametros.cend(); ++it)
        if (nomes.contains(it.key(), Qt::CaseInsensitive))
            q.ParamByName(it.key(), it.value());
}

} // namespace

PedidoSelecaoMultipla pedidoCodigoDescricao(Banco& b, const QString& tabela, const QString& campoCodigo,
                                            const QString& campoDescricao)
{
    // campoChave and aspas keep their defaults, so the result is the bare Codigo of the one row
    // chosen.
    PedidoSelecaoMultipla p;
    p.colunaCodigo = b.nomeSql(campoCodigo);
    p.colunaDescricao = b.nomeSql(campoDescricao);
    // The column names kept in the request are the same ones written here, because later
    // conditions and order parts must name the table's columns instead of the aliases.
    p.selectPart = QStringLiteral(" SELECT %1 as Codigo, %2 as Descricao FROM %3 ")
                       .arg(p.colunaCodigo, p.colunaDescricao, b.nomeSql(tabela));
    p.maximo = 1;
    return p;
}

SelecaoMultiplaLogica::SelecaoMultiplaLogica(const PedidoSelecaoMultipla& pedido, Banco* banco)
    : QLista(banco), pedido_(pedido)
{
    QLista.Name = QStringLiteral("QLista");
    // The request's select is replaced in the private copy only. Its where part and its code and
    // description columns are kept, so they must also be valid against the fixed select. Because
    // the match is on the upper-cased text, the case used by the caller does not matter.
    const QString sel = pedido_.selectPart.toUpper();
    if (sel.contains(QLatin1String("ESTPROMA")) && !sel.contains(QLatin1String("ESTPROMANCM")))
        pedido_.selectPart = ListaProdutos;
    else if (sel.contains(QLatin1String("CLIFOR")))
        pedido_.selectPart = ListaClientes;
    // The current order is kept apart from the request, so a title click can replace it while
    // pedido_ stays as it was asked for.
    ordem_ = pedido_.orderPart;

    // These two are searchable in all lists. colunaDe translates them to table columns, while the
    // extras appended below are used under their own names.
    CbxCampoPesquisa = {QStringLiteral("Codigo"), QStringLiteral("Descricao")};
    for (const TipoLista& t : tiposLista()) {
        if (!contemTabela(pedido_.selectPart, t))
            continue;
        larguraCodigo = t.larguraCodigo;
        larguraDescricao = t.larguraDescricao;
        colunasExtras = t.extras;
        if (t.pesquisaveis)
            for (const auto& c : t.extras)
                CbxCampoPesquisa.append(c.campo);
        break;
    }
    campoPesquisa = QStringLiteral("Descricao");
}

SelecaoMultiplaLogica::~SelecaoMultiplaLogica() = default;

QStringList SelecaoMultiplaLogica::camposGrade() const
{
    QStringList r{QStringLiteral("Codigo"), QStringLiteral("Descricao")};
    for (const auto& c : colunasExtras)
        r.append(c.campo);
    return r;
}

// Extras with an empty title keep the label the field already has; FANTASIA is one such column,
// whereas DtFimValidade becomes "Fim Validade".
void SelecaoMultiplaLogica::aplicaTitulos()
{
    for (const auto& c : colunasExtras)
        if (Field* f = QLista.FindField(c.campo); f && !c.titulo.isEmpty())
            f->DisplayLabel = c.titulo;
}

// Translates a search entry into the column a where part can name, as an alias of the select list
// cannot be relied on there. The comparison ignores case, and the text returned is the list's own
// spelling, not the argument. An empty result makes montaConsulta leave the search condition out.
QString SelecaoMultiplaLogica::colunaDe(const QString& entrada) const
{
    if (entrada.compare(QLatin1String("Codigo"), Qt::CaseInsensitive) == 0)
        return pedido_.colunaCodigo;
    if (entrada.compare(QLatin1String("Descricao"), Qt::CaseInsensitive) == 0)
        return pedido_.colunaDescricao;
    // Only the list's own searchable columns; anything else searches nothing.
    for (const QString& e : CbxCampoPesquisa)
        if (e.compare(entrada, Qt::CaseInsensitive) == 0)
            return e;
    return QString();
}

SelecaoMultiplaLogica::Consulta SelecaoMultiplaLogica::montaConsulta() const
{
    // Nothing is executed here. A bad search value is reported in erro, and the caller must look
    // at it before using sql, since the parameter may then be unset.
    Consulta c;
    c.parametros = pedido_.parametros;
    QString where = pedido_.wherePart;
    const QString coluna = colunaDe(campoPesquisa);
    // An empty search text adds no condition, so the list comes back with just the request's own
    // where part.
    if (!coluna.isEmpty() && !EditLocaliza.isEmpty()) {
        // The choice between an exact and a text search rests on field types seen in the last
        // opened list. Searching "15" in an integer Codigo over Cod_Reduz, with " Where Filial =
        // :F", gives " Where Filial = :F and Cod_Reduz = :ValorPesquisa" with 15 bound.
        if (entradasInteiras_.contains(campoPesquisa.toLower())) {
            try {
                c.parametros.insert(QStringLiteral("ValorPesquisa"), StrToInt64(EditLocaliza));
            } catch (const ErroConversao& e) {
                c.erro = e.mensagem();
            }
            where = comCondicao(where, coluna + QStringLiteral(" = :ValorPesquisa"));
        } else {
            try {
                // The third argument is true only for "Iniciando"; another mode, such as the
                // default "Contendo", passes false. The search text goes through b.valor, bound
                // under the placeholder handed over here.
                const BuscaTexto b = buscaTexto(coluna, EditLocaliza, CbxFtLogico == QLatin1String("Iniciando"),
                                                QStringLiteral(":ValorPesquisa"));
                c.parametros.insert(QStringLiteral("ValorPesquisa"), b.valor);
                where = comCondicao(where, b.condicao);
            } catch (const ErroBanco& e) {
                c.erro = e.mensagem();
            }
        }
    }
    QStringList partes{pedido_.selectPart};
    if (!where.trimmed().isEmpty())
        partes.append(where);
    if (!ordem_.trimmed().isEmpty())
        partes.append(ordem_);
    // The line break keeps the fragments apart even when one ends, and the next begins, without a
    // blank.
    c.sql = partes.join(QLatin1Char('\n'));
    return c;
}

void SelecaoMultiplaLogica::FormShow()
{
    // Both marks influence Btn_selClick, so they are reset for a new showing. JSel is left alone
    // here.
    limpou = false;
    clicouLinha = false;
    BtnLocalizaClick();
}

void SelecaoMultiplaLogica::BtnLocalizaClick()
{
    const Consulta c = montaConsulta();
    // Closed before the error check, so that a refused value leaves no rows of the previous search
    // on view.
    QLista.Close();
    Btn_SelectFiltroVisivel = !EditLocaliza.isEmpty();
    if (!c.erro.isEmpty()) {
        dialogos().erro(c.erro);
        return;
    }
    QLista.SetSQL(c.sql);
    // Bound after SetSQL, because defineParametros asks the query which names its text contains,
    // and before Open, which needs the values.
    defineParametros(QLista, c.parametros);
    QLista.Open();
    aplicaTitulos();
    // Field types are known only once the query is open. The early return above skips this, so a
    // refused search keeps the earlier set and the next attempt is still treated as a number
    // search.
    entradasInteiras_.clear();
    for (const QString& e : CbxCampoPesquisa)
        if (Field* f = campoDaEntrada(e); f && tipoInteiro(f->DataType()))
            entradasInteiras_.insert(e.toLower());
}

Field* SelecaoMultiplaLogica::campoDaEntrada(const QString& entrada)
{
    for (int i = 0; i < QLista.FieldCount(); ++i)
        if (rotulo(QLista.Fields(i)).compare(entrada, Qt::CaseInsensitive) == 0)
            return &QLista.Fields(i);
    return nullptr;
}

void SelecaoMultiplaLogica::DbgListaTitleClick(const QString& campo)
{
    // Reloads the whole list under the new order, with the current search text still applied.
    // Other columns return without a reload, and the selection in JSel is not touched.
    if (campo.compare(QLatin1String("Codigo"), Qt::CaseInsensitive) == 0) {
        ordem_ = QStringLiteral("Order by ") + pedido_.colunaCodigo;
        tituloOrdenado = 0;
    } else if (campo.compare(QLatin1String("Descricao"), Qt::CaseInsensitive) == 0) {
        ordem_ = QStringLiteral("Order by ") + pedido_.colunaDescricao;
        tituloOrdenado = 1;
    } else {
        return;
    }
    BtnLocalizaClick();
}

// ---- the selection -----------------------------------------------------------

bool SelecaoMultiplaLogica::selecionado(const QString& chave) const
{
    for (const auto& i : JSel)
        if (i.chave == chave)
            return true;
    return false;
}

bool SelecaoMultiplaLogica::adicionaAtual(bool avisaMaximo)
{
    // Without a current row there is nothing to read, so this gives false silently.
    if (!QLista.Active() || QLista.IsEmpty() || QLista.Eof())
        return false;
    // Tested before the duplicate check, so at the maximum even a row already selected leads to
    // the message.
    if (int(JSel.size()) >= pedido_.maximo) {
        if (avisaMaximo)
            dialogos().mostra(MensagemMaximo);
        return false;
    }
    // Duplicates are judged by the key field, which may differ from Codigo; two rows with the same
    // code but different keys can both be selected.
    const QString chave = QLista.FieldByName(pedido_.campoChave).AsString();
    if (selecionado(chave))
        return false;
    JSel.push_back({QLista.FieldByName(QStringLiteral("Codigo")).AsString(),
                    QLista.FieldByName(QStringLiteral("Descricao")).AsString(), chave});
    return true;
}

bool SelecaoMultiplaLogica::BtnSelClick()
{
    if (!adicionaAtual(true))
        return false;
    QLista.Next();
    return true;
}

void SelecaoMultiplaLogica::BtnDelClick(int indice)
{
    // An index outside the list, such as -1 when no row is chosen, is ignored.
    if (indice >= 0 && indice < int(JSel.size()))
        JSel.erase(JSel.begin() + indice);
}

void SelecaoMultiplaLogica::SpeedButton2Click()
{
    JSel.clear();
    // Remembered so that confirming after a clear gives an empty result, instead of Btn_selClick
    // adding the clicked row again.
    limpou = true;
    if (QLista.Active())
        QLista.First();
}

void SelecaoMultiplaLogica::Btn_SelectFiltroClick(const std::vector<DataSet::Registro>& marcadas)
{
    if (!QLista.Active())
        return;
    if (!marcadas.empty()) {
        for (const auto& r : marcadas) {
            // The position is set anew for each marked row, so the step forward made by
            // BtnSelClick does no harm to this loop.
            QLista.vaiPara(r);
            BtnSelClick();
        }
        return;
    }
    QLista.DisableControls();
    for (QLista.First(); !QLista.Eof(); QLista.Next()) {
        // Rows already selected are passed over first. With an active list and a current row, a
        // false from adicionaAtual then means the maximum was reached, so the loop stops after one
        // message.
        if (selecionado(QLista.FieldByName(pedido_.campoChave).AsString()))
            continue;
        if (!adicionaAtual(true))
            break;
    }
    QLista.EnableControls();
}

bool SelecaoMultiplaLogica::DbgListaDblClick()
{
    // Checked here as well because the result of BtnSelClick is not used below. With maximo 1, the
    // first double click adds the row and returns true; another one while that item is still held
    // shows the message and returns false.
    if (int(JSel.size()) >= pedido_.maximo) {
        dialogos().mostra(MensagemMaximo);
        return false;
    }
    BtnSelClick();
    return pedido_.maximo == 1;
}

bool SelecaoMultiplaLogica::codigoInteiro() const
{
    const Field* f = const_cast<Query&>(QLista).FindField(QStringLiteral("Codigo"));
    // False when the list has no Codigo field, and the codes are then compared as text.
    return f && tipoInteiro(f->DataType());
}

void SelecaoMultiplaLogica::preSeleciona(const QString& textoAlvo)
{
    // The old selection goes even when the list is closed and nothing can be matched.
    JSel.clear();
    if (!QLista.Active() || pedido_.colunaCodigo.isEmpty())
        return;
    QString texto = textoAlvo;
    // With quotes in use, "'01','03'" becomes "01,03" before the split. Btn_selClick puts them
    // back around the keys.
    if (!pedido_.aspas.isEmpty())
        texto.remove(QLatin1Char('\''));
    const bool inteiro = codigoInteiro();

    // The codes are looked up in one query per block of codes, not one
    // search of the list per code; a code the column cannot hold is simply
    // not in the list.
    QStringList codigos;
    QVariantList valores;
    for (const QString& parte : texto.split(QLatin1Char(','))) {
        const QString codigo = parte.trimmed();
        if (codigo.isEmpty())
            continue;
        // An integer code is stored as its number printed again, so spellings that read as the
        // same value share one lookup key. Text that is not a number is dropped, as are the empty
        // parts skipped above.
        if (inteiro) {
            const auto n = LeInteiro(codigo);
            if (!n)
                continue;
            codigos.append(QString::number(*n));
            valores.append(*n);
        } else {
            codigos.append(codigo);
            valores.append(codigo);
        }
    }

    QHash<QString, ItemSelecionado> achados;
    constexpr int Bloco = 200;
    // With 450 codes this runs three queries, of 200, 200 and 50. No codes means no query.
    for (int de = 0; de < valores.size(); de += Bloco) {
        QStringList marcas;
        QVariantMap params = pedido_.parametros;
        for (int i = de; i < std::min<int>(de + Bloco, int(valores.size())); ++i) {
            // Numbered from the start of the block: code 200 is Cod0 of the second one, so
            // parameter names repeat between queries but not within one.
            const QString nome = QStringLiteral("Cod%1").arg(i - de);
            marcas.append(QLatin1Char(':') + nome);
            params.insert(nome, valores.at(i));
        }
        Query q(&QLista.banco());
        // Uses the request's where part and not the current search, so a code is found even when
        // the search text hides it from the list.
        q.SetSQL(pedido_.selectPart + QLatin1Char('\n')
                 + comCondicao(pedido_.wherePart,
                               pedido_.colunaCodigo + QStringLiteral(" IN (") + marcas.join(QLatin1Char(','))
                                   + QLatin1Char(')')));
        defineParametros(q, params);
        q.Open();
        for (; !q.Eof(); q.Next()) {
            QString codigo = q.FieldByName(QStringLiteral("Codigo")).AsString();
            // Must be formatted as the requested codes were, or the lookup in the next loop would
            // miss it.
            if (inteiro)
                codigo = QString::number(q.FieldByName(QStringLiteral("Codigo")).AsInteger());
            // The first row found for a code wins; later rows with the same code are ignored.
            if (!achados.contains(codigo))
                achados.insert(codigo, {q.FieldByName(QStringLiteral("Codigo")).AsString(),
                                        q.FieldByName(QStringLiteral("Descricao")).AsString(),
                                        q.FieldByName(pedido_.campoChave).AsString()});
        }
    }
    // Walks the requested codes again because the query promises no order. Repeated codes are
    // added once, since their key is already selected.
    for (const QString& codigo : codigos) {
        const auto it = achados.constFind(codigo);
        if (it == achados.cend() || selecionado(it->chave))
            continue;
        // Items added so far stay selected; the remaining codes are dropped after a single
        // message.
        if (int(JSel.size()) >= pedido_.maximo) {
            dialogos().mostra(MensagemMaximo);
            break;
        }
        JSel.push_back(*it);
    }
}

QString SelecaoMultiplaLogica::Btn_selClick()
{
    // The current row counts as the choice only if the user clicked a row and did not clear the
    // selection. This changes JSel, so a second call finds the item there.
    if (JSel.empty() && !limpou && clicouLinha)
        adicionaAtual(true);
    QStringList partes;
    // With aspas "'" and the keys 01 and 03 the result is '01','03'; with empty aspas, 1 and 9
    // give 1,9. An empty selection gives an empty string.
    for (const auto& i : JSel)
        partes.append(pedido_.aspas + i.chave + pedido_.aspas);
    return partes.join(QLatin1Char(','));
}

// ---- code lists ----------------------------------------------------------------

QStringList separaListaCodigos(const QString& separador, const QString& texto)
{
    // Handled apart because splitting on an empty separator would cut the text between its
    // characters.
    if (separador.isEmpty())
        return texto.isEmpty() ? QStringList() : QStringList{texto};
    QStringList r = texto.split(separador);
    // Only one empty part at the end goes: "1;2;" gives 1 and 2, "1;;2" keeps the empty middle
    // element, and an empty text gives no elements.
    if (!r.isEmpty() && r.last().isEmpty())
        r.removeLast();
    return r;
}

void CarregaListaCodigos(const QString& separador, const QString& texto, Table& tabela)
{
    tabela.EmptyTable();
    if (!tabela.Active())
        tabela.Open();
    for (const QString& codigo : separaListaCodigos(separador, texto)) {
        // An empty element in the middle of the text gets a row of its own, with an empty code.
        tabela.Append();
        tabela.FieldByName(QStringLiteral("Codigo")).SetAsString(codigo);
        tabela.Post();
    }
}

} // namespace krav
