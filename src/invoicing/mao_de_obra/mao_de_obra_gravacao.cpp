/*
 * Carries the labour side of an invoice save, in a preparation and a writing step. The preparation
 * gets the labour total from the items editor or the line dialog, gives the labour items the
 * expenses the goods left over, recomputes their taxes and works out the retentions. The writing
 * step then stores the item writes and the header's IRRF. Both share the DadosMaoDeObra held by
 * the invoice logic, so the preparation has to run first. The registration puts them, and the
 * companion document's step, into the stages of the save.
 */
#include "invoicing/mao_de_obra/mao_de_obra_gravacao.h"
#include "invoicing/mao_de_obra/nota_mao_de_obra.h"

#include "core/arredondamento.h"
#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/dataset.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/mao_de_obra/TfoMaodeObraItens.h"
#include "invoicing/gravacao/gravacao_nota.h"
#include "invoicing/mao_de_obra/instalacoes_mao_obra.h"
#include "invoicing/mao_de_obra/mao_de_obra.h"
#include "invoicing/mao_de_obra/mao_de_obra_itens.h"
#include "invoicing/tela/movfatura_logica.h"
#include "invoicing/gravacao/preparo_gravacao.h"
#include "invoicing/gravacao/retencoes.h"
#include "invoicing/gravacao/travas_registros.h"
#include "services/parametros.h"

#include <algorithm>
#include <set>

namespace krav {

namespace {

bool parametro(MovFaturaLogica& l, const char* nome)
{
    return LeParametroBooleano(l.moduloMovimento().TNotas.banco(), QString::number(contexto().FilialAtual), QString::fromLatin1(nome));
}

/// The items the labour pass works on.
bool itemDaPassagemMaoDeObra(int numItem) { return numItem >= 1000; }

// A header without the column counts as 0 percent.
Moeda percentual(Table& notas, const char* campo)
{
    Field* f = notas.FindField(QString::fromLatin1(campo));
    return f ? Moeda::deDouble(f->AsFloat()) : Moeda();
}

/// The labour items of the document being saved. After the items editor
/// they are read again as it left them: they replace those the save read,
/// one it added is locked for the save, and the goods pass's writes on them
/// give way to the labour pass's. False when the user gave up on a lock.
bool itensMaoDeObra(MovFaturaLogica& l, bool releitura, std::vector<ItemNotaGravacao>& labour)
{
    PreparoGravacaoNota& pg = l.preparoGravacao();
    Table& notas = l.moduloMovimento().TNotas;
    Banco& b = notas.banco();
    // Without a run of the editor the items the save already read are taken from memory; number
    // 999 is left out, 1000 is included.
    if (pg.itens && !releitura) {
        for (const ItemNotaGravacao& i : *pg.itens)
            if (itemDaPassagemMaoDeObra(i.numItem))
                labour.push_back(i);
        return true;
    }
    // When the preparation holds no items its document key is not used either, and the key is
    // built from the current header row.
    const ChaveDocumento k = pg.itens ? pg.documento
                                      : ChaveDocumento{int(notas[QStringLiteral("Filial")].AsInteger()),
                                                       int(notas[QStringLiteral("Num_Nota")].AsInteger()),
                                                       int(notas[QStringLiteral("Tipo_Nota")].AsInteger()),
                                                       int(notas[QStringLiteral("Cod_Clifor")].AsInteger()),
                                                       notas[QStringLiteral("DT_ENTRADA")].AsDate()};
    for (ItemNotaGravacao& i : leItensNota(b, k, QString()))
        if (itemDaPassagemMaoDeObra(i.numItem))
            labour.push_back(std::move(i));
    if (!pg.itens)
        return true;
    std::vector<ItemNotaGravacao>& itens = *pg.itens;
    std::set<int> lidos;
    for (const ItemNotaGravacao& i : itens)
        lidos.insert(i.numItem);
    RegistrosTravados novos;
    // Only numbers absent from the earlier list need a lock: if the save read 1000 and 1001 and
    // the editor leaves 1000 to 1002, just 1002 is locked. This comes before any change to the
    // preparation, so giving up leaves its lists as they were.
    for (const ItemNotaGravacao& i : labour)
        if (!lidos.count(i.numItem))
            novos.append({QStringLiteral("Notai"), k.textoItem(i.numItem)});
    if (!novos.isEmpty() && pg.donoTravas != 0 && !travaRegistros(b, novos, pg.donoTravas))
        return false;
    // Removing all the labour items before inserting the new ones also drops those deleted in the
    // editor. Goods items keep their order and the labour follows them.
    itens.erase(std::remove_if(itens.begin(), itens.end(), [](const ItemNotaGravacao& i) { return itemDaPassagemMaoDeObra(i.numItem); }),
                itens.end());
    itens.insert(itens.end(), labour.begin(), labour.end());
    auto& escritas = pg.despesas.itens;
    escritas.erase(std::remove_if(escritas.begin(), escritas.end(),
                                  [](const ItemDespesaPreparado& e) { return itemDaPassagemMaoDeObra(e.numItem); }),
                   escritas.end());
    return true;
}

} // namespace

// Expenses and IRRF come from the apportionment, the other taxes from the recomputed item totals.
TotaisMaoDeObra totaisMaoDeObra(const RateioDespesas& r, const TotaisNota& t)
{
    TotaisMaoDeObra m;
    m.btDespesas = r.btDespesas;
    m.biDespesas = r.biDespesas;
    m.boDespesas = r.boDespesas;
    m.pis = t.ValorPisNota;
    m.basePis = t.BasePisNota;
    m.cofins = t.ValorCofinsNota;
    m.baseCofins = t.BaseCofinsNota;
    m.icmsSimples = t.ValorIcmsSimplesNota;
    m.issqn = t.ValorIssqnNota;
    m.baseIssqn = t.BaseIssqnNota;
    m.issqnRetido = t.ValorIssqnRetidoNota;
    m.baseIssqnRetido = t.BaseIssqnRetidoNota;
    m.irrf = r.irrf;
    return m;
}

// Expenses join the labour only when the note's own value is zero: with a total of 1000 and
// expenses of 10 and 5, a note value of 0 gives 1015 and one of 200 leaves 1000.
Moeda totalMaoDeObraComDespesas(Moeda total, Moeda valorNota, const TotaisMaoDeObra& t)
{
    return valorNota == Moeda() ? total + t.btDespesas + t.biDespesas + t.boDespesas : total;
}

// Defined here, where MaoDeObraItens is a complete type, which deleting the editor requires.
DadosMaoDeObra::~DadosMaoDeObra() = default;

// Created on first use and then kept with the invoice logic, so the editor in it survives from one
// save to the next. Code that must not create it tests DadosMaoDeObraNota instead.
DadosMaoDeObra& dadosMaoDeObra(MovFaturaLogica& l)
{
    if (!l.DadosMaoDeObraNota)
        l.DadosMaoDeObraNota = std::make_shared<DadosMaoDeObra>();
    return *l.DadosMaoDeObraNota;
}

// At 4.65 percent a total of 6000 gives 279 without a question, while 4000 gives 186 and may be
// omitted by the user; exactly 5000 does not ask. A negative result or a client with the Simples
// flag gives 0 before the question is reached. The result is not rounded to cents here.
Moeda retencaoMP135MaoDeObra(Moeda total, double percMP135, bool clienteSimples, const std::function<bool(Moeda)>& perguntaOmitir)
{
    Moeda r = total * Moeda::deDouble(percMP135) / 100;
    if (r < Moeda() || clienteSimples)
        return Moeda();
    if (total < Moeda::deInteiro(5000) && r > Moeda() && perguntaOmitir && perguntaOmitir(r))
        return Moeda();
    return r;
}

// Returned by reference to a single static object, so replacing a function changes the window for
// every later save. The preparation tests each one before the call, and an empty one skips its
// window.
JanelasMaoDeObra& janelasMaoDeObra()
{
    static JanelasMaoDeObra j{[](MaoDeObraItens& e, MovFaturaLogica& l) { abreMaoDeObraItens(e, l); },
                              [](DadosMaoDeObra& d, Moeda& total) {
                                  LinhaMaoDeObra linha(produtoMaoDeObraDoBanco());
                                  // The result can be ignored because a cancelled dialog leaves a
                                  // total of 0, at which the preparation stops before touching the
                                  // labour items.
                                  linha.mostra();
                                  total = linha.TotalLinha;
                                  d.quantidade = linha.QuantidadeLinha;
                                  d.precoUnitario = linha.PrecoUnitarioLinha;
                                  // An empty or non-numeric code becomes 0, the value toInt
                                  // returns on failure.
                                  d.codigoProduto = linha.codReduz().trimmed().toInt();
                                  d.descricao = linha.descricao() + linha.descricao2();
                                  d.unidade = linha.unidade();
                                  return true;
                              }};
    return j;
}

// Returns false only when the user gives up on locking a labour item added in the editor. Having
// no labour to handle is a normal outcome and returns true.
bool preparaMaoDeObraNota(MovFaturaLogica& l)
{
    const Contexto& ctx = contexto();
    const int fat = ctx.FatModNf;
    TDMMovPed& dm = l.moduloMovimento();
    Table& notas = dm.TNotas;
    instalacoes::SituacaoMaoDeObra s;
    s.filialMaoObra = DMFilial().TFilial[QStringLiteral("MAOOBRA")].AsString() == QLatin1String("S");
    s.fatModNf = fat;
    s.estHist = int(notas[QStringLiteral("Est_Hist")].AsInteger());
    s.tipoNota = int(notas[QStringLiteral("Tipo_Nota")].AsInteger());
    s.natOper = int(notas[QStringLiteral("Nat_Oper")].AsInteger());
    s.regravaDuplicatas = l.RegravaDuplicatas;
    s.mostrarTelaServicos = parametro(l, "MostrarTelaMaoObraServicos");
    // Nothing of an earlier save feeds this one's receivables or companion.
    if (l.DadosMaoDeObraNota) {
        DadosMaoDeObra& d = *l.DadosMaoDeObraNota;
        d.totais = TotaisMaoDeObra();
        d.retencaoInss = d.frete = d.seguro = d.outras = Moeda();
        d.irrfMercadorias.reset();
        d.escritas.clear();
        d.irrfCabecalho.reset();
    }
    if (!instalacoes::maoDeObraNaGravacao(s))
        return true;
    l.ValorRetencaoMP135 = l.TotalMaoDeObra = l.IcmsMaoDeObra = Moeda();
    const instalacoes::DialogoMaoDeObra dialogo = instalacoes::dialogoMaoDeObra(s);
    // Repeats a test of dialogoMaoDeObra because Nenhum alone does not tell the cases apart:
    // installation 116 with an unlisted nature also gets Nenhum, yet goes on to copy the goods'
    // retentions and expense remainders below.
    if (!l.RegravaDuplicatas || QString::number(s.natOper).startsWith(QLatin1Char('3')))
        return true;
    DadosMaoDeObra& d = dadosMaoDeObra(l);
    d.codigoProduto = 0;
    d.descricao.clear();
    if (!d.editor)
        d.editor = std::make_unique<MaoDeObraItens>(l);
    d.editor->DescricaoMaoDeObra.clear();

    switch (dialogo) {
    case instalacoes::DialogoMaoDeObra::Itens:
        // No total comes back from this call. It stays at the zero set above unless the window or
        // the editor changes it in the invoice logic, which both receive.
        if (janelasMaoDeObra().itens)
            janelasMaoDeObra().itens(*d.editor, l);
        d.descricao = d.editor->DescricaoMaoDeObra;
        break;
    case instalacoes::DialogoMaoDeObra::Linha: {
        Moeda total;
        if (janelasMaoDeObra().linha)
            janelasMaoDeObra().linha(d, total);
        l.TotalMaoDeObra = total;
        // Only these two natures get ICMS on the labour line: 12 percent on 1000.00 gives 120.00.
        // Without a current state row the percentage is 0. The base is the typed total, before
        // expenses are added.
        if (s.natOper == 6902 || s.natOper == 6925) {
            const double icms = dm.TEstado.Active() && !dm.TEstado.Eof() ? dm.TEstado[QStringLiteral("ICMS_SAI")].AsFloat() : 0.0;
            l.IcmsMaoDeObra = ArredondaAbnt(2, Moeda::deDouble(icms) * l.TotalMaoDeObra / 100);
        }
        break;
    }
    case instalacoes::DialogoMaoDeObra::Nenhum:
        break;
    }

    // Copied ahead of the exit for a total that is not positive, so these goods figures are filled
    // in even when no labour was entered. It is a reference because the retention window writes
    // the INSS back through it.
    PreparoDespesas& despesas = l.preparoGravacao().despesas;
    d.retencaoInss = despesas.retencaoInss;
    d.irrfMercadorias = ArredondaAbnt(2, despesas.totalIrrf);
    d.frete = despesas.restoFrete;
    d.seguro = despesas.restoSeguro;
    d.outras = despesas.restoOutras;
    if (l.TotalMaoDeObra <= Moeda())
        return true;

    // The labour items take what the goods left of the expenses, and their
    // taxes are recomputed with the header's percentages.
    std::vector<ItemNotaGravacao> labour;
    if (!itensMaoDeObra(l, dialogo == instalacoes::DialogoMaoDeObra::Itens, labour))
        return false;
    PassagemItens passagem =
        passagemItensNota(l, labour, d.frete, d.seguro, d.outras,
                          PercentuaisCabecalhoItens{percentual(notas, "PercIcmsSimples"), percentual(notas, "PercPis"),
                                                    percentual(notas, "PercCofins")});
    d.totais = totaisMaoDeObra(passagem.rateio, passagem.totais);
    d.escritas = std::move(passagem.escritas);
    // Has to follow the item pass, which supplies the expenses, and precede the MP 135 retention,
    // which is taken on the increased total.
    l.TotalMaoDeObra = totalMaoDeObraComDespesas(l.TotalMaoDeObra, totaisNota().ValorNota, d.totais);

    Table& notas3 = dm.TNotas_3;
    // A closed or empty table, or a missing column, counts as 0 percent and so yields no
    // retention.
    auto perc = [&](const char* c) {
        Field* f = notas3.Active() && !notas3.Eof() ? notas3.FindField(QString::fromLatin1(c)) : nullptr;
        return f ? f->AsFloat() : 0.0;
    };
    const bool clienteSimples = notas.banco()
                                    .escalar(QStringLiteral("SELECT Simples FROM Clifor WHERE Filial = ? AND Cod_Clifor = ?"),
                                             {ctx.FilialAtual, notas[QStringLiteral("Cod_Clifor")].Value()})
                                    .toBool();
    l.ValorRetencaoMP135 = retencaoMP135MaoDeObra(l.TotalMaoDeObra, perc("PercMP135"), clienteSimples, [](Moeda) {
        return dialogos().confirma(QStringLiteral("Valor do faturamneto inferior a R$ 5.000,00, deseja omitir valor da MP 135?")) ==
               Botao::Sim;
    });
    // The header keeps the goods' IRRF; the companion adds the labour's.
    if (d.totais.irrf != Moeda())
        d.irrfCabecalho = d.irrfMercadorias;
    // Only installation 8 shows the retentions for changing, and only with one of the percentages
    // above zero. If the window is not confirmed, the calculated values stand.
    if (fat == 8 && (perc("PercMP135") > 0 || perc("PercIRRF") > 0 || notas[QStringLiteral("PERC_ISSQN")].AsFloat() > 0)) {
        CalculoRetencoes calculo;
        ValoresRetencao v;
        v.mp135 = l.ValorRetencaoMP135;
        v.irrf = d.totais.irrf.paraDouble();
        v.inss = d.retencaoInss.paraDouble();
        v.percMP135 = perc("PercMP135");
        v.percIrrf = perc("PercIRRF");
        if (calculo.mostra(v)) {
            l.ValorRetencaoMP135 = v.mp135;
            d.totais.irrf = Moeda::deDouble(v.irrf);
            // The INSS goes to both places so that the labour data and the preparation agree. The
            // header's IRRF was settled before the window, so an IRRF changed there affects only
            // the labour's figure.
            d.retencaoInss = despesas.retencaoInss = Moeda::deDouble(v.inss);
        }
    }
    return true;
}

void gravaMaoDeObraNota(MovFaturaLogica& l)
{
    // No data means no save has reached the labour part yet. Data left by an earlier save does no
    // harm, since the preparation empties its writes and header IRRF at the start.
    if (!l.DadosMaoDeObraNota)
        return;
    const DadosMaoDeObra& d = *l.DadosMaoDeObraNota;
    gravaEscritasItens(l, d.escritas);
    if (d.irrfCabecalho) {
        Table& n = l.moduloMovimento().TNotas;
        // A field can be set only while the row is in edit or insert. A row already in one of
        // these states is left so, and the change is not posted here.
        if (n.State() != dsEdit && n.State() != dsInsert)
            n.Edit();
        n.FieldByName(QStringLiteral("VLR_IRRF")).SetValue(d.irrfCabecalho->paraDouble());
    }
}

// The stages are shared by the whole save, so this must run before the first save that should
// handle labour. The result of the preparation is passed on to the stage unchanged.
void registraMaoDeObraNota()
{
    etapasGravacaoNota().MaoDeObra.prepara = [](MovFaturaLogica& l) { return preparaMaoDeObraNota(l); };
    etapasGravacaoNota().MaoDeObra.grava = [](MovFaturaLogica& l, Transacao&) { gravaMaoDeObraNota(l); };
    etapasGravacaoNota().NotaMaoDeObra.depois = [](MovFaturaLogica& l) { notaMaoDeObraDepoisDaGravacao(l); };
}

} // namespace krav
