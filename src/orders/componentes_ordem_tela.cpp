/*
 * Edits a production order's plan in memory through modal windows: one picks a product for a
 * component, one alters or removes component rows, one edits consumption per size and one takes a
 * length. DialogosComponentesTela hands them out as callbacks, each working on the component or
 * plan the caller passes by reference, so a change is seen by the caller at once. The list and
 * alteration functions hold the rules without any window; the windows fill boxes, call them and
 * redraw. The statements built here only read the product table. The last picked product name is
 * shared between openings through NomeUltimoComponente().
 */
#include "orders/componentes_ordem_tela.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/busca_texto.h"
#include "data/consulta_linhas.h"
#include "data/sessao.h"
#include "invoicing/gravacao/dialogos_nota.h"
#include "orders/instalacoes_producao.h"
#include "services/copia.h"

namespace krav {

OrdemComponente OrdemInicialComponente(int instalacao)
{
    return instalacoes::confirmaComponentePorNome(instalacao) ? OrdemComponente::Descricao : OrdemComponente::Codigo;
}

// Builds the statement in three parts, condition, sort and limit, with the condition and the sort
// on the same column so that the page starts where the text stands. Each row of the table gives
// one entry, so a code kept by several branches comes back several times.
std::vector<ProdutoComponente> ListaProdutosComponente(Banco& b, OrdemComponente ordem, const QString& texto, int limite)
{
    b.garanteTabela(QStringLiteral("Estproma"));
    const QString t = texto.trimmed();
    QString sql = QStringLiteral("SELECT Cod_Reduz, REFERENCIA, NOME1 FROM Estproma");
    QVariantList v;
    QString ordenacao;
    switch (ordem) {
    case OrdemComponente::Codigo: {
        ordenacao = QStringLiteral(" ORDER BY Cod_Reduz, Filial");
        bool ok = false;
        const int codigo = t.toInt(&ok);
        // Text that is no whole number, empty text included, adds no condition and the list starts
        // at the lowest code. With 120 typed and only 118 and 125 stored, the first row is 125: a
        // caller that needs the exact code must compare it, as confirmaComponente does.
        if (ok) {
            sql += QStringLiteral(" WHERE Cod_Reduz >= ?");
            v << codigo;
        }
        break;
    }
    case OrdemComponente::Referencia:
    case OrdemComponente::Descricao: {
        const bool ref = ordem == OrdemComponente::Referencia;
        const QString coluna = ref ? QStringLiteral("REFERENCIA") : QStringLiteral("NOME1");
        // Names and references may repeat, so code and branch break the ties and the limit cuts
        // the same page each time.
        ordenacao = QStringLiteral(" ORDER BY %1, Cod_Reduz, Filial").arg(coluna);
        if (!t.isEmpty()) {
            // The column name comes from the two literals above, while the value the helper
            // returns is bound to the placeholder.
            const BuscaTexto busca = buscaTexto(coluna, t, false, QStringLiteral("?"), ref ? 16 : 45);
            sql += QStringLiteral(" WHERE ") + busca.condicao;
            v << busca.valor;
        }
        break;
    }
    }
    // A zero or negative limit becomes 1, so the statement stays bounded whatever the caller
    // passes.
    sql += ordenacao + QStringLiteral(" LIMIT %1").arg(qMax(1, limite));
    std::vector<ProdutoComponente> r;
    ConsultaLinhas(b, sql, v, [&](const LinhaConsulta& l) {
        r.push_back({int(l.inteiro(0)), l.texto(1).trimmed(), l.texto(2).trimmed()});
    });
    return r;
}

// Checks everything before touching the row: when a message is returned the plan is as it was, and
// the window can stay in edit with what was typed. No value means done.
std::optional<QString> AlteraComponentePlano(Banco& b, PlanoOrdemProducao& plano, size_t linha, const QString& componente,
                                             const QString& quantidade)
{
    // A row outside the plan is not an error: nothing changes and no message comes back.
    if (linha >= plano.componentes.size())
        return std::nullopt;
    bool ok = false;
    const int codigo = componente.trimmed().toInt(&ok);
    if (!ok)
        return QStringLiteral("'%1' não é um valor inteiro válido").arg(componente.trimmed());
    const std::optional<Moeda> q = LeMoeda(quantidade.trimmed());
    if (!q)
        return QStringLiteral("'%1' não é um valor válido").arg(quantidade.trimmed());
    // MIN brings one row whatever is stored: a single name when several branches hold the code,
    // null when no row with a name matches. That is why the null test below stands for "not
    // registered".
    const QVariant nome = b.escalar(QStringLiteral("SELECT MIN(NOME1) FROM Estproma WHERE Cod_Reduz = ?"), {codigo});
    if (nome.isNull())
        return QStringLiteral("Produto não cadastrado: %1").arg(codigo);
    // Just these three fields change. ordComp stays, and with it the link from the plan's
    // consumption rows to this component.
    ComponenteOrdem& c = plano.componentes[linha];
    c.componente = codigo;
    c.nome1 = nome.toString().trimmed();
    c.quantidade = q->paraDouble();
    return std::nullopt;
}

void ExcluiComponentePlano(PlanoOrdemProducao& plano, size_t linha)
{
    // Erasing moves the later rows up by one, so an index the caller kept from before must be read
    // again. An index past the end does nothing.
    if (linha < plano.componentes.size())
        plano.componentes.erase(plano.componentes.begin() + std::ptrdiff_t(linha));
}

std::optional<QString> AlteraConsumoPlano(PlanoOrdemProducao& plano, size_t linha, const QString& tamanho,
                                          const QString& grupo, const QString& consumo)
{
    // As in AlteraComponentePlano, a row outside the plan is passed over without a message; with
    // an empty plan the window's "Gravar" ends here.
    if (linha >= plano.consumos.size())
        return std::nullopt;
    const std::optional<Moeda> c = LeMoeda(consumo.trimmed());
    if (!c)
        return QStringLiteral("'%1' não é um valor válido").arg(consumo.trimmed());
    ConsumoOrdem& r = plano.consumos[linha];
    // Cut to the 4 and 2 characters the edit boxes are declared with, for callers that do not come
    // through them: "GG-40" is kept as "GG-4".
    r.tamanho = tamanho.trimmed().left(4);
    r.grupo = grupo.trimmed().left(2);
    r.consumo = c->paraDouble();
    return std::nullopt;
}

namespace {

// The positions must follow OrdemComponente, because the box's index is cast to the enum and back.
const QStringList kOrdens = {QStringLiteral("Código"), QStringLiteral("Referência"), QStringLiteral("Descrição")};

/// "Confirmação do Componente": one list in the order the " Ordem " box
/// chose, its search box locating as the user types.
void confirmaComponente(ComponenteOrdem& c)
{
    Banco& b = bancoEmpresa();
    using namespace campos;
    DialogoValores d(QStringLiteral("TfoConfirmaComponente"), QStringLiteral("Confirmação do Componente"),
                     {somenteLeitura(campo("lbComponente", "", 60)), somenteLeitura(campo("lbAplicacao", "", 60)),
                      somenteLeitura(campo("lbObs", "", 60)), lista("rgOrdem", " Ordem ", kOrdens),
                      campo("EdBusca", "Pesquisa", 45),
                      numeros(grade("Lista", "", {QStringLiteral("Código"), QStringLiteral("Referência"), QStringLiteral("Descrição")}), {0}),
                      botao("btnFechar", "Fechar", true)});
    d.define(QStringLiteral("lbComponente"),
             QStringLiteral("Componente: ordem: %1  codigo :%2").arg(c.ordComp).arg(c.componente));
    d.define(QStringLiteral("lbAplicacao"), QStringLiteral("Aplicação: ") + c.descAplicacao);
    d.define(QStringLiteral("lbObs"), QStringLiteral("Obs.: ") + c.observ);
    // This order, the product vector and the grid go together: each reload reads the current order
    // and replaces both the vector and the rows.
    OrdemComponente ordem = OrdemInicialComponente(contexto().FatModNf);
    std::vector<ProdutoComponente> lista;
    // The grid is filled from the vector in the same sequence, so a grid index is also an index
    // into it. Filling one without the other would make the confirmation take the wrong product.
    const auto carrega = [&](DialogoValores& x, const QString& texto) {
        lista = ListaProdutosComponente(b, ordem, texto);
        std::vector<QStringList> t;
        for (const ProdutoComponente& p : lista)
            t.push_back({QString::number(p.codigo), p.referencia, p.nome});
        x.defineLinhas(QStringLiteral("Lista"), std::move(t));
        // the code is located exactly; the other lists stand on their first match
        bool achou = !lista.empty();
        if (achou && ordem == OrdemComponente::Codigo && !texto.trimmed().isEmpty())
            achou = QString::number(lista.front().codigo) == texto.trimmed();
        // Typing 120 when the next code is 125 shows 125 but selects nothing, and confirming is
        // then refused until a row is chosen. In the other orders the first row found is selected.
        x.defineEscolha(QStringLiteral("Lista"), achou ? 0 : -1);
    };
    d.defineEscolha(QStringLiteral("rgOrdem"), int(ordem));
    // In code order the list opens at the component's present code. Otherwise it opens on the name
    // picked last time; the initial order is either code or description, so that name is looked up
    // among names and not among references.
    carrega(d, ordem == OrdemComponente::Codigo ? QString::number(c.componente) : NomeUltimoComponente());
    d.focoInicial = QStringLiteral("EdBusca");
    d.aoMudar = [&](DialogoValores& x, const QString& campo) {
        if (campo == QLatin1String("rgOrdem")) {
            // No choice (-1) is brought to 0, the code order. The search text is emptied because
            // it was typed for another column.
            ordem = OrdemComponente(qBound(0, x.escolha(campo), 2));
            x.define(QStringLiteral("EdBusca"), QString());
            carrega(x, QString());
        } else if (campo == QLatin1String("EdBusca")) {
            carrega(x, x.valor(campo));
        }
    };
    // The index read after the window closes is not checked again, so this refusal is what keeps
    // it inside the vector.
    d.aoConfirmar = [&](DialogoValores& x) -> std::optional<QString> {
        const int k = x.escolha(QStringLiteral("Lista"));
        if (k < 0 || k >= int(lista.size()))
            return QStringLiteral("EdBusca");
        return std::nullopt;
    };
    if (!d.mostra())
        return; // "Fechar": the copied component stays
    const ProdutoComponente& p = lista[size_t(d.escolha(QStringLiteral("Lista")))];
    c.componente = p.codigo;
    // Kept through the returned reference, so the next opening by name starts at this product.
    NomeUltimoComponente() = p.nome;
}

QStringList linhaComponente(const ComponenteOrdem& c)
{
    // The cells follow the headings of the grid in confirmaComponentesOS, whose numeric columns 0,
    // 1, 3 and 5 are given by position. Moving a cell means changing both.
    return {QString::number(c.ordComp), QString::number(c.componente), c.nome1, QString::number(c.aplicacao),
            c.descAplicacao, Format(QStringLiteral("%.4n"), {c.quantidade}), c.cor};
}

/// 130's "Confirmação dos Componentes": alters or removes rows of the plan.
void confirmaComponentesOS(PlanoOrdemProducao& plano)
{
    Banco& b = bancoEmpresa();
    using namespace campos;
    DialogoValores d(QStringLiteral("TfoConfirmaComponentesOS"), QStringLiteral("Confirmação dos Componentes"),
                     {numeros(grade("Lista", "",
                                    {QStringLiteral("Ordem"), QStringLiteral("Componente"), QStringLiteral("Descrição Componente"),
                                     QStringLiteral("Aplicação"), QStringLiteral("Descrição Aplicação"),
                                     QStringLiteral("Quantidade"), QStringLiteral("Cor")}),
                              {0, 1, 3, 5}),
                      botao("btnAlterar", "Alterar"), botao("btnExcluir", "Excluir"), campo("edNome", "Nome", 45),
                      lista("cbComponente", "Componente", {}), campo("edComponente", "Código", 9),
                      campo("edQuantidade", "Quantidade", 14), botao("btnGravar", "Gravar"), botao("btnCancelar", "Cancelar")},
                     QStringLiteral("Fechar"));
    // The row being edited, or -1 for none. It decides which controls are enabled and which events
    // are obeyed, so every change of it is followed by a redraw.
    int editando = -1;
    // The products by name, from what is typed in "Nome": a page of the
    // list, never the whole table; the choice puts its code in the box.
    std::vector<ProdutoComponente> nomes;
    // Refills the vector and the box in the same sequence, so the box's index finds the product.
    // The entry whose code stands in the code box is made current, or none when that code is not
    // on this page.
    const auto listaNomes = [&](DialogoValores& x, const QString& texto) {
        nomes = ListaProdutosComponente(b, OrdemComponente::Descricao, texto);
        QStringList itens;
        int atual = -1;
        for (const ProdutoComponente& p : nomes) {
            if (QString::number(p.codigo) == x.valor(QStringLiteral("edComponente")).trimmed())
                atual = int(itens.size());
            itens << QStringLiteral("%1 (%2)").arg(p.nome).arg(p.codigo);
        }
        x.defineItens(QStringLiteral("cbComponente"), itens);
        x.defineEscolha(QStringLiteral("cbComponente"), atual);
    };
    const auto mostra = [&](DialogoValores& x) {
        std::vector<QStringList> t;
        for (const ComponenteOrdem& c : plano.componentes)
            t.push_back(linhaComponente(c));
        // The choice is read before the rows are replaced, then brought back into range: after the
        // last of five rows is removed, index 4 becomes 3. An empty plan is handled apart, since
        // there would be no valid range to bound to.
        const int atual = x.escolha(QStringLiteral("Lista"));
        x.defineLinhas(QStringLiteral("Lista"), std::move(t));
        x.defineEscolha(QStringLiteral("Lista"),
                        plano.componentes.empty() ? -1 : qBound(0, atual, int(plano.componentes.size()) - 1));
        // The edit controls and the list controls are enabled in turn, so a row cannot be removed
        // while its index is held for editing.
        const bool ed = editando >= 0;
        for (const char* c : {"edNome", "cbComponente", "edComponente", "edQuantidade", "btnGravar", "btnCancelar"})
            x.habilitaCampo(QString::fromLatin1(c), ed);
        for (const char* c : {"Lista", "btnAlterar", "btnExcluir"})
            x.habilitaCampo(QString::fromLatin1(c), !ed);
    };
    d.defineEscolha(QStringLiteral("Lista"), 0);
    mostra(d);
    d.focoInicial = QStringLiteral("Lista");
    d.aoMudar = [&](DialogoValores& x, const QString& campo) {
        const int k = x.escolha(QStringLiteral("Lista"));
        const bool temLinha = k >= 0 && k < int(plano.componentes.size());
        // Choosing a row in the list starts the edit just as "Alterar" does.
        if ((campo == QLatin1String("btnAlterar") || campo == QLatin1String("Lista")) && editando < 0 && temLinha) {
            editando = k;
            // The code box is filled before the names are listed, because listaNomes reads it to
            // find the current entry.
            x.define(QStringLiteral("edComponente"), QString::number(plano.componentes[size_t(k)].componente));
            x.define(QStringLiteral("edQuantidade"), Format(QStringLiteral("%.4n"), {plano.componentes[size_t(k)].quantidade}));
            x.define(QStringLiteral("edNome"), plano.componentes[size_t(k)].nome1);
            listaNomes(x, plano.componentes[size_t(k)].nome1);
            mostra(x);
        } else if (campo == QLatin1String("edNome") && editando >= 0) {
            listaNomes(x, x.valor(campo));
        } else if (campo == QLatin1String("cbComponente") && editando >= 0) {
            // Picking a name changes just the code box. "Gravar" sends the code and the quantity,
            // and the stored name is read again by code, so text typed in "Nome" does not reach
            // the plan.
            const int n = x.escolha(campo);
            if (n >= 0 && n < int(nomes.size()))
                x.define(QStringLiteral("edComponente"), QString::number(nomes[size_t(n)].codigo));
        } else if (campo == QLatin1String("btnGravar") && editando >= 0) {
            // On a message the edit stays open with the typed values, and the plan is unchanged.
            if (const auto erro = AlteraComponentePlano(b, plano, size_t(editando), x.valor(QStringLiteral("edComponente")),
                                                        x.valor(QStringLiteral("edQuantidade")))) {
                dialogos().mostra(*erro);
                return;
            }
            editando = -1;
            mostra(x);
        } else if (campo == QLatin1String("btnCancelar")) {
            // Nothing has to be undone: until "Gravar" the changes live in the boxes alone.
            editando = -1;
            mostra(x);
        } else if (campo == QLatin1String("btnExcluir") && editando < 0 && temLinha) {
            if (dialogos().confirma(QStringLiteral("Confirma exclusão do componente ?")) != Botao::Sim)
                return;
            ExcluiComponentePlano(plano, size_t(k));
            mostra(x);
        }
    };
    // A row still in edit refuses the confirmation and names the code box, so typed values are not
    // dropped unnoticed.
    d.aoConfirmar = [&](DialogoValores&) -> std::optional<QString> {
        if (editando >= 0)
            return QStringLiteral("edComponente");
        return std::nullopt;
    };
    // The result is not looked at, since each "Gravar" and "Excluir" has already changed the plan.
    d.mostra();
}

/// 130's "Consumo por Tamanho": each row edited below the grid and kept in
/// the plan, which the item save writes.
void consumoPorTamanho(PlanoOrdemProducao& plano)
{
    using namespace campos;
    DialogoValores d(QStringLiteral("TfoRecebeConsTamanho"), QStringLiteral("Consumo por Tamanho"),
                     {somenteLeitura(campo("lbComp", "Comp: ", 45)), somenteLeitura(campo("lbAplic", "Aplic: ", 45)),
                      numeros(grade("Lista", "", {QStringLiteral("Comp"), QStringLiteral("Tamanho"), QStringLiteral("Grupo"),
                                          QStringLiteral("Consumo")}), {0, 3}),
                      campo("edTamanho", "Tamanho", 4), campo("edGrupo", "Grupo", 2), campo("edConsumo", "Consumo", 14),
                      botao("btnGravar", "Gravar")},
                     QStringLiteral("Fechar"));
    // Finds the component a consumption row belongs to by its ordComp, or null, in which case the
    // labels stay empty. The pointer goes into the plan's vector and holds because this window
    // does not add or remove components.
    const auto componente = [&](int ordComp) -> const ComponenteOrdem* {
        for (const ComponenteOrdem& c : plano.componentes)
            if (c.ordComp == ordComp)
                return &c;
        return nullptr;
    };
    const auto mostraLinha = [&](DialogoValores& x) {
        const int k = x.escolha(QStringLiteral("Lista"));
        if (k < 0 || k >= int(plano.consumos.size()))
            return;
        const ConsumoOrdem& r = plano.consumos[size_t(k)];
        const ComponenteOrdem* c = componente(r.ordComp);
        x.define(QStringLiteral("lbComp"), c ? c->nome1 : QString());
        x.define(QStringLiteral("lbAplic"), c ? c->descAplicacao : QString());
        x.define(QStringLiteral("edTamanho"), r.tamanho.trimmed());
        x.define(QStringLiteral("edGrupo"), r.grupo.trimmed());
        x.define(QStringLiteral("edConsumo"), Format(QStringLiteral("%.4n"), {r.consumo}));
    };
    const auto mostra = [&](DialogoValores& x) {
        std::vector<QStringList> t;
        for (const ConsumoOrdem& r : plano.consumos)
            t.push_back({QString::number(r.ordComp), r.tamanho.trimmed(), r.grupo.trimmed(),
                         Format(QStringLiteral("%.4n"), {r.consumo})});
        x.defineLinhas(QStringLiteral("Lista"), std::move(t));
    };
    mostra(d);
    d.defineEscolha(QStringLiteral("Lista"), plano.consumos.empty() ? -1 : 0);
    // Called by hand because the change handler is set further down; without it the boxes would
    // open empty.
    mostraLinha(d);
    d.focoInicial = QStringLiteral("Lista");
    d.aoMudar = [&](DialogoValores& x, const QString& campo) {
        if (campo == QLatin1String("Lista")) {
            mostraLinha(x);
        } else if (campo == QLatin1String("btnGravar")) {
            const int k = x.escolha(QStringLiteral("Lista"));
            if (const auto erro = AlteraConsumoPlano(plano, size_t(qMax(0, k)), x.valor(QStringLiteral("edTamanho")),
                                                     x.valor(QStringLiteral("edGrupo")), x.valor(QStringLiteral("edConsumo")))) {
                dialogos().mostra(*erro);
                return;
            }
            mostra(x);
            // The rows were just replaced, so the choice is set again and the boxes and the grid
            // keep pointing at the same row.
            x.defineEscolha(QStringLiteral("Lista"), k);
        }
    };
    d.mostra();
}

} // namespace

DialogosComponentes DialogosComponentesTela(QWidget*)
{
    // The lambdas capture nothing, so the returned set can outlive this call; each gets its
    // component or plan as an argument when it runs.
    DialogosComponentes d;
    d.confirmaComponente = [](ComponenteOrdem& c) { confirmaComponente(c); };
    d.confirmaComponentesOS = [](PlanoOrdemProducao& p) { confirmaComponentesOS(p); };
    d.consumoPorTamanho = [](PlanoOrdemProducao& p) { consumoPorTamanho(p); };
    d.confirmaComprimento = [](ComponenteOrdem& c) {
        using namespace campos;
        DialogoValores v(QStringLiteral("TfoConfirmaComprimento"), QStringLiteral("Comprimento"),
                         {somenteLeitura(campo("NOME1", "Componente", 45)), campo("Comprimento", "Comprimento", 14)});
        v.define(QStringLiteral("NOME1"), c.nome1);
        v.define(QStringLiteral("Comprimento"), Format(QStringLiteral("%.2n"), {c.comprimento}));
        v.focoInicial = QStringLiteral("Comprimento");
        // Tests the same trimmed text that is converted after the window closes. That conversion
        // is dereferenced without a check, so the two must stay alike.
        v.aoConfirmar = [](DialogoValores& x) -> std::optional<QString> {
            if (!LeMoeda(x.valor(QStringLiteral("Comprimento")).trimmed())) {
                dialogos().mostra(QStringLiteral("'%1' não é um valor válido").arg(x.valor(QStringLiteral("Comprimento"))));
                return QStringLiteral("Comprimento");
            }
            return std::nullopt;
        };
        // When the window is cancelled the component keeps its length.
        if (v.mostra())
            c.comprimento = LeMoeda(v.valor(QStringLiteral("Comprimento")).trimmed())->paraDouble();
    };
    return d;
}

} // namespace krav
