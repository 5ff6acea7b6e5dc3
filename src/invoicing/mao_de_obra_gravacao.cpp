/*
 * Runs the labour step while an invoice is being saved. It gathers the branch, installation and
 * header data that decide whether there is labour and which dialog asks for it, then leaves the
 * total, its ICMS and the MP 135 retention in the MovFaturaLogica. The details of the labour line
 * go to a DadosMaoDeObra that hangs on the same object and outlives the step. The dialogs are
 * reached through replaceable functions, and registraMaoDeObraNota has to run before a save for
 * the step to take part in it.
 */
#include "invoicing/mao_de_obra_gravacao.h"
#include "invoicing/nota_mao_de_obra.h"

#include "core/arredondamento.h"
#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/dataset.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/TfoMaodeObraItens.h"
#include "invoicing/gravacao_nota.h"
#include "invoicing/instalacoes_mao_obra.h"
#include "invoicing/mao_de_obra.h"
#include "invoicing/mao_de_obra_itens.h"
#include "invoicing/movfatura_logica.h"
#include "invoicing/retencoes.h"
#include "services/parametros.h"

namespace krav {

namespace {

bool parametro(MovFaturaLogica& l, const char* nome)
{
    return LeParametroBooleano(l.moduloMovimento().TNotas.banco(), QString::number(contexto().FilialAtual), QString::fromLatin1(nome));
}

} // namespace

// Defined here, where MaoDeObraItens is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete the editor.
DadosMaoDeObra::~DadosMaoDeObra() = default;

DadosMaoDeObra& dadosMaoDeObra(MovFaturaLogica& l)
{
    if (!l.DadosMaoDeObraNota)
        l.DadosMaoDeObraNota = std::make_shared<DadosMaoDeObra>();
    return *l.DadosMaoDeObraNota;
}

// The checks run in order: a negative result or a Simples client gives 0 without any question.
// 4000.00 at 4.65 % gives 186.00 and asks, while a total of exactly 5000.00 does not. Without a
// question function the amount is kept.
Moeda retencaoMP135MaoDeObra(Moeda total, double percMP135, bool clienteSimples, const std::function<bool(Moeda)>& perguntaOmitir)
{
    Moeda r = total * Moeda::deDouble(percMP135) / 100;
    if (r < Moeda() || clienteSimples)
        return Moeda();
    if (total < Moeda::deInteiro(5000) && r > Moeda() && perguntaOmitir && perguntaOmitir(r))
        return Moeda();
    return r;
}

// The one static instance is returned by reference, so assigning to its members replaces the
// windows for later saves.
JanelasMaoDeObra& janelasMaoDeObra()
{
    static JanelasMaoDeObra j{[](MaoDeObraItens& e, MovFaturaLogica& l) { abreMaoDeObraItens(e, l); },
                              [](DadosMaoDeObra& d, Moeda& total) {
                                  LinhaMaoDeObra linha(produtoMaoDeObraDoBanco());
                                  linha.mostra();
                                  total = linha.TotalLinha;
                                  d.quantidade = linha.QuantidadeLinha;
                                  d.precoUnitario = linha.PrecoUnitarioLinha;
                                  // A blank or non-numeric code becomes 0, the same value a save
                                  // starts with.
                                  d.codigoProduto = linha.codReduz().trimmed().toInt();
                                  d.descricao = linha.descricao() + linha.descricao2();
                                  d.unidade = linha.unidade();
                                  return true;
                              }};
    return j;
}

// Returns true on every path: an invoice without labour, or with the dialog left empty, goes on
// being saved.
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
    if (!instalacoes::maoDeObraNaGravacao(s))
        return true;
    // Cleared before the next test, so that leaving there carries no amounts over from an earlier
    // save.
    l.ValorRetencaoMP135 = l.TotalMaoDeObra = l.IcmsMaoDeObra = Moeda();
    const instalacoes::DialogoMaoDeObra dialogo = instalacoes::dialogoMaoDeObra(s);
    // No dialog when the duplicates are not rewritten, or when the nature begins with 3, such as
    // 3101.
    if (!l.RegravaDuplicatas || QString::number(s.natOper).startsWith(QLatin1Char('3')))
        return true;
    DadosMaoDeObra& d = dadosMaoDeObra(l);
    d.codigoProduto = 0;
    d.descricao.clear();
    // The editor is reused by later saves, so its description is emptied each time.
    if (!d.editor)
        d.editor = std::make_unique<MaoDeObraItens>(l);
    d.editor->DescricaoMaoDeObra.clear();

    switch (dialogo) {
    // No total is set here: the window gets l itself, and if TotalMaoDeObra is still 0 afterwards
    // the retention is skipped.
    case instalacoes::DialogoMaoDeObra::Itens:
        if (janelasMaoDeObra().itens)
            janelasMaoDeObra().itens(*d.editor, l);
        d.descricao = d.editor->DescricaoMaoDeObra;
        break;
    case instalacoes::DialogoMaoDeObra::Linha: {
        Moeda total;
        if (janelasMaoDeObra().linha)
            janelasMaoDeObra().linha(d, total);
        l.TotalMaoDeObra = total;
        // Only these two natures give the labour an ICMS: 1000.00 at a state rate of 12 gives
        // 120.00. With the state table closed or at its end the rate is 0.
        if (s.natOper == 6902 || s.natOper == 6925) {
            const double icms = dm.TEstado.Active() && !dm.TEstado.Eof() ? dm.TEstado[QStringLiteral("ICMS_SAI")].AsFloat() : 0.0;
            l.IcmsMaoDeObra = ArredondaAbnt(2, Moeda::deDouble(icms) * l.TotalMaoDeObra / 100);
        }
        break;
    }
    case instalacoes::DialogoMaoDeObra::Nenhum:
        break;
    }

    if (l.TotalMaoDeObra <= Moeda())
        return true;
    Table& notas3 = dm.TNotas_3;
    // A closed dataset or an absent column reads as 0 %, which means no retention.
    auto perc = [&](const char* c) {
        Field* f = notas3.Active() ? notas3.FindField(QString::fromLatin1(c)) : nullptr;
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
    // Installation 8 sees the dialog only when at least one percentage is above 0. Just the MP 135
    // value is taken back from it, and leaving it unconfirmed keeps the amount computed above.
    if (fat == 8 && (perc("PercMP135") > 0 || perc("PercIRRF") > 0 || perc("PERC_ISSQN") > 0 ||
                     notas[QStringLiteral("PERC_ISSQN")].AsFloat() > 0)) {
        CalculoRetencoes calculo;
        ValoresRetencao v;
        v.mp135 = l.ValorRetencaoMP135;
        v.percMP135 = perc("PercMP135");
        v.percIrrf = perc("PercIRRF");
        if (calculo.mostra(v))
            l.ValorRetencaoMP135 = v.mp135;
    }
    return true;
}

void registraMaoDeObraNota()
{
    etapasGravacaoNota().MaoDeObra.prepara = [](MovFaturaLogica& l) { return preparaMaoDeObraNota(l); };
    etapasGravacaoNota().NotaMaoDeObra.depois = [](MovFaturaLogica& l) { notaMaoDeObraDepoisDaGravacao(l); };
}

} // namespace krav
