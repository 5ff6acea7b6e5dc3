/*
 * Turns the technical sheet of an ordered product into a service order with its whole component
 * tree, and writes the item's production forecast. MontaPlanoOrdem reads the sheet, runs the
 * dialogs and returns a plan in memory; GravaPlanoOrdem later writes that plan to Os, Osi and
 * ConsuOsi. OrdemProducaoPedido hooks both into the order screen and keeps the plan between the
 * steps. The calls go Prepara, Monta once the order has its number, then Grava, and a step finds
 * nothing to do when the one before left no request or plan. The forecast is independent of that
 * chain.
 */
#include "orders/ordem_producao_pedido.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/banco.h"
#include "data/catalogo.h"
#include "data/consulta_linhas.h"
#include "data/dataset.h"
#include "data/modulos/apoio_modulos.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "orders/instalacoes_producao.h"
#include "orders/movpedidos_logica.h"
#include "products/tabelas_precos.h"
#include "services/registro.h"

#include <QSet>
#include <deque>
#include <map>
#include <mutex>

namespace krav {

// The once flag covers only the definitions below; the two calls before it run each time, so they
// have to bear repetition.
void registraTabelasOrdemProducao()
{
    registraTabelasMovPed();
    registraTabelasPrecos();
    static std::once_flag feito;
    std::call_once(feito, [] {
        // The technical sheets (`Fichatec`, `Fichatit`) are the products' own,
        // declared whole by the price tables above.
        defineCompacta(QStringLiteral("Aplica"), "Cod_Aplica:SI;Desc_Aplic:S30;Confirma:S1;Monta_Nome:S1",
                       QStringLiteral("Cod_Aplica"));
        defineCompacta(QStringLiteral("Os"),
                       "Filial:SI;NumOrdServ:I;Item:SI;Cod_Clifor:I;Pedido:I;Cod_Reduz:I;Num_Progr:I;Dt_Produca:D;"
                       "Referencia:S16;Cor:S30;ClassiCli:S20;Navalha:S20;Carimbo:S20;Observ1:S60;Observ2:S60;"
                       "Observ3:S60;Observ4:S60;Situacao:S1;Posicao:S2;DataFimProd:D",
                       QStringLiteral("Filial;NumOrdServ;Item"));
        defineCompacta(QStringLiteral("Osi"),
                       "Filial:SI;NumOrdServ:I;OrdComp:SI;Cod_Clifor:I;Pedido:I;Item:SI;Cod_Reduz:I;Componente:I;"
                       "QUANTIDADE:F;UTILIZACAO:S15;OBSERV:S30;PERCNOGRPO:F;PERCNOPROD:F;GRUPO:S3;APLICACAO:SI;IMT:S6;"
                       "QTD_OPERAR:F;VISCOSIDAD:F;PERCBORRAC:F;Comprimento:F;EmitirOrdServ:S1;Custo:F;Tipo:S1;"
                       "Operacoes:M;ImprimirOS:S1;DataExec:D;HoraIni:S5;HoraFim:S5;DataPrev:D;DataReal:D;Misturado:B;"
                       "Saldo:F;OCodClifor:I;ONum_Nota:I;OTipo_Nota:SI;OData_Ent:D;ONum_Item:SI;Baixado:S1;Cor:S30;"
                       "QtdCurso:F",
                       QStringLiteral("Filial;NumOrdServ;OrdComp"));
        defineCompacta(QStringLiteral("Consumo"),
                       "Filial:SI;Cod_Reduz:I;Componente:I;OrdComp:SI;Tamanho:S4;Grupo:S2;Consumo:F",
                       QStringLiteral("Filial;Cod_Reduz;Componente;OrdComp;Tamanho;Grupo"));
        // Receives the Consumo rows copied into an order: the order number takes the place of the
        // product and component codes, and OrdComp ties each row to its line in Osi.
        defineCompacta(QStringLiteral("ConsuOsi"), "Filial:SI;NumOrdServ:I;OrdComp:SI;Tamanho:S4;Grupo:S2;Consumo:F",
                       QStringLiteral("Filial;NumOrdServ;OrdComp;Tamanho;Grupo"));
    });
}

// One string for the whole process, returned by reference so that it can be set. MontaPlanoOrdem
// overwrites it for each sheet row, which leaves the name of the last one.
QString& NomeUltimoComponente()
{
    static QString nome;
    return nome;
}

namespace {

// Registration comes first, because garanteTabela is given only the table's name. The functions
// that work on these tables call this themselves, so none relies on another having run.
void garante(Banco& b)
{
    registraTabelasOrdemProducao();
    for (const char* t : {"Fichatec", "Fichatit", "Aplica", "Os", "Osi", "Consumo", "ConsuOsi", "Estproma"})
        b.garanteTabela(QString::fromLatin1(t));
}

// The sheet row's columns every read takes, with the component's product
// and the row's application.
const QString kColunasFicha = QStringLiteral(
    "I.Cod_Reduz, I.OrdComp, I.Componente, I.Quantidade, I.Qtd_Operar, I.Aplicacao, I.Utilizacao, I.IMT, I.Observ, "
    "I.EmitirOrdServ, I.ImprimirOS, I.QtdCurso, I.Comprimento, I.Operacoes, E.NOME1, E.NOME2, E.Producao, "
    "A.Desc_Aplic, A.Confirma, A.Monta_Nome, A.Cod_Aplica");
// Left joins, so a sheet row is kept even when its product or application is not on file; the
// joined columns are then null.
const QString kJuncoesFicha =
    QStringLiteral("LEFT JOIN Estproma E ON E.Filial = I.Filial AND E.Cod_Reduz = I.Componente "
                   "LEFT JOIN Aplica A ON A.Cod_Aplica = I.Aplicacao");

// Reads by position: the indexes have to move together with kColunasFicha. Index 20 is Cod_Aplica,
// the last column there, null when the join found no application.
ComponenteOrdem linhaFicha(const LinhaConsulta& r)
{
    ComponenteOrdem c;
    c.codReduz = int(r.inteiro(0));
    c.ordComp = int(r.inteiro(1));
    c.componente = int(r.inteiro(2));
    c.quantidade = r.real(3);
    c.qtdOperar = r.real(4);
    c.aplicacao = int(r.inteiro(5));
    c.utilizacao = r.texto(6);
    c.imt = r.texto(7);
    c.observ = r.texto(8);
    c.emitirOrdServ = r.texto(9);
    c.imprimirOS = r.texto(10);
    c.qtdCurso = r.real(11);
    c.comprimento = r.real(12);
    c.operacoes = r.texto(13);
    c.nome1 = r.texto(14).trimmed();
    c.nome2 = r.texto(15).trimmed();
    c.producao = r.texto(16).trimmed();
    if (!r.nulo(20)) { // the application exists
        c.descAplicacao = r.texto(17).trimmed();
        c.confirma = r.texto(18).trimmed();
        c.montaNome = r.texto(19).trimmed();
    }
    return c;
}

// Relies on Qt telling a null string from an empty one: linhaFicha leaves `confirma` untouched,
// and so null, when there is no application.
bool aplicacaoExiste(const ComponenteOrdem& c) { return !c.confirma.isNull(); }

// The sub-component lists (rows of an empty `ComplFicha`) of every product
// reachable from `raizes`: product to its rows in order. One keyed read per
// level of the sheets, of the products the level before reached: the cost
// follows the sheet's rows and depth, and each read is small enough for
// both engines to seek the sheet and the products by their keys (a
// recursive read left PostgreSQL guessing its size and scanning both).
void leSubcomponentes(Banco& b, int filial, const QList<int>& raizes, std::map<int, std::vector<ComponenteOrdem>>& lidos)
{
    // With the branch a statement binds at most 201 values. A level of 450 products takes three
    // reads, of 200, 200 and 50.
    constexpr qsizetype kBloco = 200; // codes bound per statement
    QList<int> nivel;
    // Products already in `lidos` or repeated among the roots are dropped, so the map serves as a
    // cache from one call to the next.
    for (int r : raizes)
        if (!lidos.count(r) && !nivel.contains(r))
            nivel << r;
    // One pass per level. The level's products get their entry in the map before anything is read,
    // so a product without sheet rows is also known as read and is not queued again.
    while (!nivel.isEmpty()) {
        // read once: a sheet that leads back to a product ends here
        for (int r : nivel)
            lidos[r];
        QList<int> proximo;
        // The codes already put in `proximo`, so that a component shared by several sheets is
        // queued once.
        QSet<int> vistos;
        for (qsizetype k = 0; k < nivel.size(); k += kBloco) {
            const QList<int> parte = nivel.mid(k, kBloco);
            QVariantList valores{filial};
            for (int r : parte)
                valores << r;
            const QString sql = QStringLiteral("SELECT %1 FROM Fichatit I %2 WHERE I.Filial = ? AND I.COMPLFICHA = '' AND "
                                               "I.Cod_Reduz IN (%3) ORDER BY I.Cod_Reduz, I.OrdComp, I.Sequencia")
                                    .arg(kColunasFicha, kJuncoesFicha,
                                         QStringList(parte.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
            ConsultaLinhas(b, sql, valores, [&](const LinhaConsulta& r) {
                ComponenteOrdem c = linhaFicha(r);
                if (!lidos.count(c.componente) && !vistos.contains(c.componente)) {
                    vistos.insert(c.componente);
                    proximo << c.componente;
                }
                // The row is moved away here, so the component's code had to be looked at before.
                // Rows arrive in sheet order and are appended in it.
                lidos[c.codReduz].push_back(std::move(c));
            });
        }
        nivel = std::move(proximo);
    }
}

} // namespace

// The complement has to match exactly: a product whose sheet exists only under another complement
// counts as having none.
bool TemFichaTecnica(Banco& b, int filial, int produto, const QString& complFicha)
{
    garante(b);
    return ConsultaValor(b,
                         QStringLiteral("SELECT 1 FROM Fichatec WHERE Filial = ? AND Cod_Reduz = ? AND COMPLFICHA = ?"),
                         {filial, produto, complFicha})
        .isValid();
}

// Gives nullopt when the sheet has no header; a header without rows still gives a plan, with no
// components. The order's tables are not written here, so the user can take time in the dialogs
// before GravaPlanoOrdem runs.
std::optional<PlanoOrdemProducao> MontaPlanoOrdem(Banco& b, const ItemOrdemProducao& item, int numero, int inst,
                                                  DialogosComponentes& dialogos,
                                                  const std::function<bool()>& perguntaComponentes)
{
    garante(b);
    PlanoOrdemProducao plano;
    plano.numero = numero;
    plano.item = item;
    // 1: the sheet's header
    bool temFicha = false;
    ConsultaLinhas(b,
                   QStringLiteral("SELECT Referencia, Cor, ClassiCli, Navalha, Carimbo, Observ1, Observ2, Observ3, Observ4 "
                                  "FROM Fichatec WHERE Filial = ? AND Cod_Reduz = ? AND COMPLFICHA = ?"),
                   {item.filial, item.produto, item.complFicha}, [&](const LinhaConsulta& r) {
                       temFicha = true;
                       // Pairs each name with a column, so the list of names has to follow the
                       // order of the SELECT.
                       int i = 0;
                       for (const char* f : {"Referencia", "Cor", "ClassiCli", "Navalha", "Carimbo", "Observ1", "Observ2",
                                             "Observ3", "Observ4"})
                           plano.cabecalho.insert(QString::fromLatin1(f), r.texto(i++));
                   });
    if (!temFicha)
        return std::nullopt;

    // Rows above 999 are left out because step 7 numbers the sub-components from 1001; the two
    // ranges must not meet, as OrdComp is part of Osi's key.
    const QString sqlFicha = QStringLiteral("SELECT %1 FROM Fichatit I %2 WHERE I.Filial = ? AND I.Cod_Reduz = ? AND "
                                            "I.COMPLFICHA = ? AND I.OrdComp <= 999 ORDER BY I.OrdComp, I.Sequencia")
                                 .arg(kColunasFicha, kJuncoesFicha);
    std::vector<ComponenteOrdem> ficha;
    ConsultaLinhas(b, sqlFicha, {item.filial, item.produto, item.complFicha},
                   [&](const LinhaConsulta& r) { ficha.push_back(linhaFicha(r)); });

    // 2: installation 82's alteration may only refresh the quantities
    if (perguntaComponentes && !perguntaComponentes()) {
        std::vector<std::pair<int, double>> q;
        for (const ComponenteOrdem& c : ficha)
            q.emplace_back(c.ordComp, c.quantidade);
        plano.soQuantidades = std::move(q);
        return plano;
    }

    // 4, 5: the components
    QString descricao = item.descricao.trimmed() + QLatin1Char(' ');
    // The joined names belong to the code read from the sheet. When a dialog puts another
    // component in the row, they are read again for the new code.
    const auto nomesDe = [&b, &item](ComponenteOrdem& c) {
        ConsultaLinhas(b, QStringLiteral("SELECT NOME1, NOME2, Producao FROM Estproma WHERE Filial = ? AND Cod_Reduz = ?"),
                       {item.filial, c.componente}, [&](const LinhaConsulta& r) {
                           c.nome1 = r.texto(0).trimmed();
                           c.nome2 = r.texto(1).trimmed();
                           c.producao = r.texto(2).trimmed();
                       });
    };
    // Taken by copy, since the dialogs may change the row before it is moved into the plan.
    for (ComponenteOrdem c : ficha) {
        c.principal = true;
        NomeUltimoComponente() = c.nome1;
        // The sheet's quantity is per unit of the item: 0,5 with 200 ordered gives 100. Rows whose
        // Producao is M keep the sheet's figure. It is done before the dialogs, which thus receive
        // the multiplied quantity.
        if (instalacoes::quantidadeOrdemPorItem(inst) && c.producao != QLatin1String("M"))
            c.quantidade = item.quantidade * c.quantidade;
        const auto confirma = [&] {
            const int antes = c.componente;
            if (dialogos.confirmaComponente)
                dialogos.confirmaComponente(c);
            if (c.componente != antes)
                nomesDe(c);
        };
        // Installations 21 and 130 are not asked row by row here; 130 gets the whole list at once
        // in step 6.
        if (aplicacaoExiste(c) && (c.confirma == QLatin1String("S") || c.confirma == QLatin1String("P")) && inst != 21
            && inst != 130)
            confirma();
        // Comes after the dialog, so the name added is that of the component finally chosen. "BOTA
        // " with "COURO/" and "PRETO/" becomes "BOTA COURO/PRETO" once the last slash is cut
        // below.
        if (instalacoes::ordemMontaNome(inst) && c.montaNome == QLatin1String("S"))
            descricao += c.nome2 + QLatin1Char('/');
        // The component is settled before its length, since the length dialog works on the row as
        // the first one left it.
        if (c.comprimento != 0) {
            if (inst != 21 && inst != 82)
                confirma();
            if (dialogos.confirmaComprimento)
                dialogos.confirmaComprimento(c);
        }
        plano.componentes.push_back(std::move(c));
    }

    // 6: installation 130's component list and consumption per size
    if (inst == 130) {
        if (dialogos.confirmaComponentesOS)
            dialogos.confirmaComponentesOS(plano);
        if (item.produtoComGrade) {
            for (const ComponenteOrdem& c : plano.componentes) {
                // Consumption by size is read only for rows whose application asks for
                // confirmation and whose quantity is zero; a row with a quantity keeps that single
                // figure.
                if (!aplicacaoExiste(c) || c.quantidade != 0 || c.confirma != QLatin1String("S"))
                    continue;
                ConsultaLinhas(b,
                               QStringLiteral("SELECT Tamanho, Grupo, Consumo FROM Consumo WHERE Filial = ? AND "
                                              "Cod_Reduz = ? AND Componente = ? AND OrdComp = ? ORDER BY Tamanho, Grupo"),
                               {item.filial, c.codReduz, c.componente, c.ordComp}, [&](const LinhaConsulta& r) {
                                   plano.consumos.push_back({c.ordComp, r.texto(0), r.texto(1), r.real(2)});
                               });
            }
            if (dialogos.consumoPorTamanho)
                dialogos.consumoPorTamanho(plano);
        }
    }

    // 7: sub-components level by level; a product already on the row's
    // own path is written but not expanded again.
    std::map<int, std::vector<ComponenteOrdem>> listas;
    // A row waiting to be expanded. It is held by index because adding to plano.componentes can
    // move the rows in memory. `caminho` lists the products above it, starting with the ordered
    // one.
    struct Aberto {
        size_t linha;
        QList<int> caminho;
    };
    std::deque<Aberto> fila;
    for (size_t i = 0; i < plano.componentes.size(); ++i)
        fila.push_back({i, {item.produto}});
    // Incremented before use, so the first sub-component is 1001. Numbers follow the levels: all
    // the children of one level come before any grandchild.
    int contador = 1000;
    while (!fila.empty()) {
        QList<int> raizes;
        for (const Aberto& a : fila)
            raizes << plano.componentes[a.linha].componente;
        // One call for the whole level; `listas` keeps what earlier levels read, so a product met
        // again lower down costs no new read.
        leSubcomponentes(b, item.filial, raizes, listas);
        std::deque<Aberto> proxima;
        for (const Aberto& a : fila) {
            const int pai = plano.componentes[a.linha].componente;
            // If product 10 uses 20 and 20 uses 10, row 20 is expanded with path 10. Its child 10
            // is written, then found on the path 10, 20 and reported as "10 (em 20)". Without this
            // test the loop would not end.
            if (a.caminho.contains(pai)) {
                plano.ciclos << QStringLiteral("%1 (em %2)").arg(pai).arg(a.caminho.last());
                continue;
            }
            // Copied out before the loop, because push_back can reallocate the vector and a
            // reference to the parent row would dangle.
            const double qtdPai = plano.componentes[a.linha].quantidade;
            for (const ComponenteOrdem& s : listas[pai]) {
                ComponenteOrdem n = s;
                n.principal = false;
                n.ordComp = ++contador;
                n.codReduz = pai;
                // Quantities multiply down the tree: a parent of 100 with 2 of this component each
                // needs 200. Without the installation's rule, or with Producao M, the sheet's
                // figure stays.
                if (instalacoes::quantidadeOrdemPorItem(inst) && n.producao != QLatin1String("M"))
                    n.quantidade = s.quantidade * qtdPai;
                // These values belong to the main rows, and GravaPlanoOrdem stores null for them
                // on the others. The operations stay for installation 113, the one for which they
                // are written.
                n.qtdOperar = 0;
                n.imt.clear();
                if (inst != 113)
                    n.operacoes.clear();
                plano.componentes.push_back(std::move(n));
                QList<int> caminho = a.caminho;
                caminho << pai;
                proxima.push_back({plano.componentes.size() - 1, caminho});
            }
        }
        fila.swap(proxima);
    }
    // Cuts the one trailing separator: the last slash, or the space added at the start when no
    // component gave its name.
    if (descricao.size() > 0)
        descricao.chop(1);
    plano.descricao = descricao;
    return plano;
}

// Does nothing when Os has no such number. The dependent rows go before their header. No
// transaction is opened here, so the three deletes stand or fall together only inside the
// caller's.
void ExcluiOrdemServicoItem(Banco& b, int filial, int numero)
{
    garante(b);
    if (!ConsultaValor(b, QStringLiteral("SELECT 1 FROM Os WHERE Filial = ? AND NumOrdServ = ?"), {filial, numero}).isValid())
        return;
    b.executaPreparada(QStringLiteral("DELETE FROM ConsuOsi WHERE Filial = ? AND NumOrdServ = ?"), {filial, numero});
    b.executaPreparada(QStringLiteral("DELETE FROM Osi WHERE Filial = ? AND NumOrdServ = ?"), {filial, numero});
    b.executaPreparada(QStringLiteral("DELETE FROM Os WHERE Filial = ? AND NumOrdServ = ?"), {filial, numero});
}

// A plan of quantities only updates the rows the order has; a full plan deletes the order and
// writes it again under the same number. No transaction is opened here either, so the caller's has
// to cover the delete and the inserts.
void GravaPlanoOrdem(Banco& b, const PlanoOrdemProducao& p, int inst, const std::function<void(const char*)>& marco)
{
    // `marco` may be empty, and calling an empty std::function throws; the wrapper spares each
    // step the test.
    const auto ponto = [&marco](const char* n) {
        if (marco)
            marco(n);
    };
    garante(b);
    const ItemOrdemProducao& it = p.item;
    if (p.soQuantidades) {
        // Changes only rows already in Osi: a position that is not there matches nothing and is
        // not inserted.
        for (const auto& [ordem, qtd] : *p.soQuantidades)
            b.executaPreparada(QStringLiteral("UPDATE Osi SET QUANTIDADE = ? WHERE Filial = ? AND NumOrdServ = ? AND OrdComp = ?"),
                               {qtd, it.filial, p.numero, ordem});
        return;
    }
    ExcluiOrdemServicoItem(b, it.filial, p.numero);
    ponto("ordem-excluida");
    const auto cab = [&p](const char* f) { return p.cabecalho.value(QString::fromLatin1(f)); };
    b.executaPreparada(
        QStringLiteral("INSERT INTO Os (Filial, NumOrdServ, Item, Cod_Clifor, Pedido, Cod_Reduz, Num_Progr, Dt_Produca, "
                       "Referencia, Cor, ClassiCli, Navalha, Carimbo, Observ1, Observ2, Observ3, Observ4, Situacao, Posicao) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '0', 'PC')"),
        {it.filial, p.numero, it.sequencia, it.cliente, it.pedido, it.produto, it.numProgr,
         b.paraMotor(it.entregaPrevista, TipoCampo::Date), cab("Referencia"), cab("Cor"), cab("ClassiCli"), cab("Navalha"),
         cab("Carimbo"), cab("Observ1"), cab("Observ2"), cab("Observ3"), cab("Observ4")});
    const QString insere = QStringLiteral(
        "INSERT INTO Osi (Filial, NumOrdServ, OrdComp, Cod_Clifor, Pedido, Item, Cod_Reduz, Componente, QUANTIDADE, "
        "QTD_OPERAR, IMT, APLICACAO, UTILIZACAO, OBSERV, EmitirOrdServ, ImprimirOS, QtdCurso, Comprimento, Operacoes) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // Empty text is stored as null, not as an empty string.
    const auto texto = [](const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); };
    for (const ComponenteOrdem& c : p.componentes) {
        // The values have to follow the column order of `insere`. Client, order and item sequence
        // go on the main rows alone, so sub-components are reached by branch and order number, and
        // a search of Osi by client does not find them.
        b.executaPreparada(insere, {it.filial, p.numero, c.ordComp, c.principal ? QVariant(it.cliente) : QVariant(),
                                    c.principal ? QVariant(it.pedido) : QVariant(),
                                    c.principal ? QVariant(it.sequencia) : QVariant(), c.codReduz, c.componente,
                                    c.quantidade, c.principal ? QVariant(c.qtdOperar) : QVariant(),
                                    c.principal ? texto(c.imt) : QVariant(), c.aplicacao, texto(c.utilizacao),
                                    texto(c.observ), texto(c.emitirOrdServ), texto(c.imprimirOS), c.qtdCurso,
                                    c.comprimento, inst == 113 ? texto(c.operacoes) : QVariant()});
        ponto("componente");
    }
    const QString consumo = QStringLiteral(
        "INSERT INTO ConsuOsi (Filial, NumOrdServ, OrdComp, Tamanho, Grupo, Consumo) VALUES (?, ?, ?, ?, ?, ?)");
    // Step 6 fills this list only for installation 130; for the others the loop has nothing to do.
    for (const ConsumoOrdem& c : p.consumos)
        b.executaPreparada(consumo, {it.filial, p.numero, c.ordComp, c.tamanho, c.grupo, c.consumo});
}

// Where the branch's name has the text tested here, the end is four working days after the
// delivery date, with holidays not considered. Other branches, and an invalid date, get the date
// back unchanged.
QDate FimPrevisaoProducao(const QDate& entrega, const QString& nomeFilial)
{
    if (!entrega.isValid() || !nomeFilial.toUpper().contains(QLatin1String("GUNRIVAS")))
        return entrega;
    QDate d = entrega;
    // From a Thursday the steps are Friday, Monday (Saturday plus two), Tuesday and Wednesday. The
    // Sunday case arises only when the delivery itself is on a Saturday, since a step that lands
    // on Saturday goes straight to Monday.
    for (int i = 0; i < 4; ++i) {
        d = d.addDays(1);
        if (d.dayOfWeek() == Qt::Sunday)
            d = d.addDays(1);
        else if (d.dayOfWeek() == Qt::Saturday)
            d = d.addDays(2);
    }
    return d;
}

// Keeps one forecast per order item, the one with Seq_Prev 1: updated when it is there, inserted
// otherwise.
void GravaPrevisaoItem(Banco& b, const PrevisaoItem& p, const QString& nomeFilial)
{
    b.garanteTabela(QStringLiteral("PREVPROD"));
    const QVariant dia = b.paraMotor(p.entregaPrevista, TipoCampo::Date);
    const QVariant fim = b.paraMotor(FimPrevisaoProducao(p.entregaPrevista, nomeFilial), TipoCampo::Date);
    const QVariantList chave{p.filial, p.sistema, p.cliente, p.pedido, p.sequencia};
    const QString onde = QStringLiteral(" WHERE Filial = ? AND Sistema = ? AND Cod_CliFor = ? AND Num_PdCp = ? AND "
                                        "Sequencia = ? AND Seq_Prev = 1");
    // Both statements list these eight columns in the same order, so one list serves both; the key
    // goes after it for the UPDATE's WHERE and before it for the INSERT. An update also sets
    // Qtd_Saldo back to the full quantity. Only Data_Fim takes the date moved by
    // FimPrevisaoProducao.
    const QVariantList valores{1, p.quantidade, p.quantidade, dia, dia, dia, fim, b.paraMotor(false, TipoCampo::Boolean)};
    if (ConsultaValor(b, QStringLiteral("SELECT 1 FROM PREVPROD") + onde, chave).isValid()) {
        b.executaPreparada(QStringLiteral("UPDATE PREVPROD SET Cod_Trilho = ?, Quantidade = ?, Qtd_Saldo = ?, Ini_Prev = ?, "
                                          "Fim_Prev = ?, Data_Inicio = ?, Data_Fim = ?, Tempo_Fixo = ?")
                               + onde,
                           valores + chave);
    } else {
        b.executaPreparada(QStringLiteral("INSERT INTO PREVPROD (Filial, Sistema, Cod_CliFor, Num_PdCp, Sequencia, Seq_Prev, "
                                          "Cod_Trilho, Quantidade, Qtd_Saldo, Ini_Prev, Fim_Prev, Data_Inicio, Data_Fim, "
                                          "Tempo_Fixo) VALUES (?, ?, ?, ?, ?, 1, ?, ?, ?, ?, ?, ?, ?, ?)"),
                           chave + valores);
    }
}

// ---- the order screen's steps ----------------------------------------------------------------------

OrdemProducaoPedido::OrdemProducaoPedido(MovPedidosLogica& l, TDMMovPed& dm) : l_(l), dm_(dm) {}

// The callbacks hold `this`, so the object has to stay alive and in place for as long as the
// screen logic may call them.
void OrdemProducaoPedido::instala()
{
    l_.preparaOrdemServico = [this] { return Prepara(); };
    l_.montaOrdemServico = [this] { return Monta(); };
    l_.gravaOrdemServico = [this] { Grava(); };
    l_.gravaPrevisao = [this] { GravaPrevisao(); };
    l_.excluiOrdemServico = [this](int numero) { ExcluiOrdemServicoItem(dm_.TPdcpi.banco(), contexto().FilialAtual, numero); };
}

// Takes a copy of the current order item, so the plan is built on fixed values even if the row
// changes meanwhile.
ItemOrdemProducao OrdemProducaoPedido::itemAtual() const
{
    Table& i = dm_.TPdcpi;
    const auto f = [&i](const char* n) -> Field& { return i[QString::fromLatin1(n)]; };
    ItemOrdemProducao it;
    it.filial = contexto().FilialAtual;
    it.cliente = int(f("Cod_Clifor").AsInteger());
    it.pedido = int(f("Num_Pdcp").AsInteger());
    it.sequencia = int(f("Sequencia").AsInteger());
    it.produto = int(f("Cod_Reduz").AsInteger());
    it.complFicha = f("COMPLFICHA").AsString().trimmed();
    it.numProgr = int(f("Num_Progr").AsInteger());
    it.entregaPrevista = f("DT_ENTPREV").AsDate();
    it.quantidade = f("QUANTIDADE").AsFloat();
    it.descricao = f("DESCR_PROD").AsString();
    Table& p = dm_.TEstProma;
    // GRADE counts only when the product table stands on this item's product; with the table
    // closed, empty or on another product the item is taken as having no sizes.
    it.produtoComGrade = p.Active() && !p.IsEmpty() && p[QStringLiteral("Cod_Reduz")].AsInteger() == it.produto
                         && p[QStringLiteral("GRADE")].AsString().trimmed() == QLatin1String("1");
    return it;
}

// Returns true in each case, so the decision is carried by gerar_ alone. The flag and the plan of
// an earlier item are cleared first and cannot be applied to this one.
bool OrdemProducaoPedido::Prepara()
{
    const int inst = contexto().FatModNf;
    plano_.reset();
    gerar_ = false;
    const ItemOrdemProducao it = itemAtual();
    if (!TemFichaTecnica(dm_.TPdcpi.banco(), it.filial, it.produto, it.complFicha)) {
        dialogos().mostra(QStringLiteral("Produto sem ficha técnica !"));
        return true;
    }
    // Where the installation asks, a document of type ORC gets no order and no question, as the
    // first test fails. Where it does not ask, the type is not looked at.
    if (instalacoes::ordemServicoPerguntada(inst))
        gerar_ = dm_.TPdcps[QStringLiteral("Tipo")].AsString().trimmed() != QLatin1String("ORC")
                 && dialogos().confirma(QStringLiteral("Gerar Ordem de Serviço ?")) == Botao::Sim;
    else
        gerar_ = true;
    return true;
}

// Needs the request left by Prepara and an order number other than zero; lacking either, the plan
// stays empty. The request is used up here, so a second call builds nothing until Prepara runs
// again.
bool OrdemProducaoPedido::Monta()
{
    plano_.reset();
    if (!gerar_ || l_.OrdemServicoAtual == 0)
        return true;
    gerar_ = false;
    const int inst = contexto().FatModNf;
    const ItemOrdemProducao it = itemAtual();
    const bool novo = l_.AcaoItem != QLatin1String("A");
    // Left empty, it makes MontaPlanoOrdem build the full plan. Only altering an existing item at
    // installation 82 asks, and so can end in a plan of quantities only.
    std::function<bool()> pergunta;
    if (inst == 82 && !novo)
        pergunta = [] { return dialogos().confirma(QStringLiteral("CONFIRMAR COMPONENTES ?")) == Botao::Sim; };
    Banco& b = dm_.TPdcpi.banco();
    plano_ = MontaPlanoOrdem(b, it, l_.OrdemServicoAtual, inst, dialogosComponentes, pergunta);
    if (!plano_) {
        // The sheet went away since the preparation: the number goes back
        // while the branch's counter still holds it.
        dialogos().mostra(QStringLiteral("Produto sem ficha tecnica"));
        Table filial(QStringLiteral("Filial"), &b);
        GravaCadeia(
            b,
            [&](Transacao&) {
                filial.Close();
                filial.SetFiltroIgual({QStringLiteral("Filial")}, {it.filial});
                filial.Open();
                // With 57 taken here, a counter still at 57 goes back to 56. If it already stands
                // at 58, someone else has the next number, and lowering it would give 58 out
                // twice; 57 is then left unused.
                if (filial.IsEmpty() || filial[QStringLiteral("UltOrdServ")].AsInteger() != l_.OrdemServicoAtual)
                    return;
                filial.Edit();
                filial[QStringLiteral("UltOrdServ")].SetAsInteger(l_.OrdemServicoAtual - 1);
                filial.Post();
            },
            {&filial});
        return true;
    }
    // Only a notice: the plan is kept, with the repeated product written once more but not
    // expanded.
    if (!plano_->ciclos.isEmpty())
        dialogos().mostra(QStringLiteral("Ficha técnica circular: não foram expandidos de novo os componentes que "
                                         "levam de volta a um produto já expandido (componente na ficha de): %1")
                              .arg(plano_->ciclos.join(QStringLiteral(", "))));
    // A new item takes the composed description, cut to 60 characters. An altered one keeps the
    // description it has.
    if (novo && !plano_->soQuantidades)
        dm_.TPdcpi[QStringLiteral("DESCR_PROD")].SetAsString(plano_->descricao.left(60));
    return true;
}

// The plan is dropped once written, so it is not written twice. If writing throws, the reset is
// not reached and the plan stays until Prepara or Monta clears it.
void OrdemProducaoPedido::Grava()
{
    if (!plano_)
        return;
    GravaPlanoOrdem(dm_.TPdcpi.banco(), *plano_, contexto().FatModNf, l_.marco);
    plano_.reset();
}

// Looks at neither the request nor the plan, so an item without a technical sheet gets its
// forecast too. Branch and system come from the context, the rest from the current item row.
void OrdemProducaoPedido::GravaPrevisao()
{
    Table& i = dm_.TPdcpi;
    const auto f = [&i](const char* n) -> Field& { return i[QString::fromLatin1(n)]; };
    PrevisaoItem p;
    p.filial = contexto().FilialAtual;
    p.sistema = contexto().SistemaPedido;
    p.cliente = int(f("Cod_Clifor").AsInteger());
    p.pedido = int(f("Num_Pdcp").AsInteger());
    p.sequencia = int(f("Sequencia").AsInteger());
    p.quantidade = f("QUANTIDADE").AsFloat();
    p.entregaPrevista = f("DT_ENTPREV").AsDate();
    GravaPrevisaoItem(i.banco(), p, contexto().NomeFilialAtual);
}

} // namespace krav
