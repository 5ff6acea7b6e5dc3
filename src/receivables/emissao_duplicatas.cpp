/*
 * Runs the issue of receivable notes for a branch: checks the typed limits, picks one layout for
 * the whole run, prints or collects each selected note and marks it as issued. BotaoGerarClick
 * drives it: leFaixas parses the boxes, one query loads the candidate rows into memory, and
 * selecionada filters them before the lookups complete a NotaDuplicata. These steps share ctx_,
 * which is reset per run, filled with the branch as issuer, changed by selecionada for an addendum
 * and copied into each note. Text layouts go straight to MotorImpressao, while graphic ones append
 * rows to a work table shown after the loop.
 */
#include "receivables/emissao_duplicatas.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/extenso.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "data/dataset.h"
#include "print/motor_impressao.h"
#include "receivables/boletos_texto.h"
#include "receivables/duplicatas_graficas.h"
#include "receivables/duplicatas_instalacao.h"
#include "receivables/instalacoes_duplicatas.h"
#include "receivables/layouts_duplicata.h"
#include "receivables/tabelas_receber.h"
#include "services/parametros.h"
#include "services/registro.h"

#include <algorithm>

namespace krav {

namespace {

/// Byte order of the stored texts, as the receivable numbers are compared.
int comparaTexto(const QString& a, const QString& b) { return a.toLatin1().compare(b.toLatin1()); }

} // namespace

EscolhaLayout layoutDuplicata(int modeloNf, bool rascunho, bool completa)
{
    using T = EscolhaLayout::Tipo;
    // The draft box is tested first, so it overrides the layout of every model. `completa` has no
    // effect without it: false/true on a model with a form still gives the form.
    if (rascunho)
        return {completa ? T::Completa : T::Rascunho};
    if (instalacoes::duplicataGraficaComValorNota(modeloNf))
        return {T::GraficoComValorNota};
    if (instalacoes::duplicataGraficaSemValorNota(modeloNf))
        return {T::GraficoSemValorNota};
    if (const FormularioDuplicata* f = formularioDuplicata(modeloNf))
        return {T::Formulario, f};
    // Reaching this point is not an error: the run goes on, prints nothing for its notes and still
    // marks them.
    return {T::Nenhum};
}

Moeda juroDiaDuplicata(Moeda valor, Moeda jurosMensal) { return encargoDiario(valor, jurosMensal); }

QString extensoDuplicata(Moeda valor)
{
    return TValorPorExtenso::porExtenso(valor.paraDouble()) + QStringLiteral(" *").repeated(200);
}

// The limits of one run after parsing, both ends inclusive. The receivable limits stay text
// because the numbers themselves are stored and compared as text.
struct EmiteDuplicataLogica::Faixas {
    QDate emissaoIni, emissaoFim;
    qint64 clienteIni = 0, clienteFim = 999999;
    QString dupIni, dupFim;
    qint64 docIni = 0, docFim = 999999;
    qint64 bancoIni = 0, bancoFim = 99999999;
    Moeda jurosMensal;
    int copias = 1;
};

EmiteDuplicataLogica::EmiteDuplicataLogica(Banco& b) : banco_(b) {}

void EmiteDuplicataLogica::FormShow(const QDate& hoje)
{
    const QString h = DateToStr(hoje);
    if (meEmissaoIni.trimmed().isEmpty())
        meEmissaoIni = h;
    if (meEmissaoFim.trimmed().isEmpty())
        meEmissaoFim = h;
    // Unlike the emission dates, these two are overwritten on every call, so an interest rate
    // typed before it is lost.
    meDataJur = h;
    meJuroMensal = QStringLiteral("0");
}

// Reads every box to the end but keeps the first error, so the user gets one message even when
// several boxes are wrong. An empty result means the message was already shown.
std::optional<EmiteDuplicataLogica::Faixas> EmiteDuplicataLogica::leFaixas()
{
    Faixas f;
    QString erro;
    // An empty box takes the default `vazio`. Unreadable text yields 0 just to let the reading go
    // on: `erro` is set by then, so the ranges holding that 0 are never returned.
    auto inteiro = [&](const QString& texto, const QString& rotulo, qint64 vazio) -> qint64 {
        const QString t = texto.trimmed();
        if (t.isEmpty())
            return vazio;
        const std::optional<qint64> v = LeInteiro(t);
        if (!v && erro.isEmpty())
            erro = QStringLiteral("\"%1\" não é um número válido em \"%2\".").arg(texto, rotulo);
        return v.value_or(0);
    };
    auto data = [&](const QString& texto, const QString& rotulo) {
        const std::optional<QDate> d = LeData(texto.trimmed());
        if (!d && erro.isEmpty())
            erro = QStringLiteral("\"%1\" não é uma data válida em \"%2\".").arg(texto, rotulo);
        return d.value_or(QDate());
    };
    f.emissaoIni = data(meEmissaoIni, QStringLiteral("Emissão Inicial"));
    f.emissaoFim = data(meEmissaoFim, QStringLiteral("Emissão Final"));
    f.clienteIni = inteiro(meCodigoInicial, QStringLiteral("Cliente Inicial"), 0);
    f.clienteFim = inteiro(meCodigoFinal, QStringLiteral("Cliente Final"), 999999);
    // Taken as typed, neither trimmed nor checked: a leading blank takes part in the byte
    // comparison made by selecionada.
    f.dupIni = meDupliInicial;
    f.dupFim = meDupliFinal;
    f.docIni = inteiro(meDocInicial, QStringLiteral("Documento Inicial"), 0);
    f.docFim = inteiro(meDocFinal, QStringLiteral("Documento Final"), 999999);
    f.bancoIni = inteiro(meBancoIni, QStringLiteral("Banco Inicial"), 0);
    f.bancoFim = inteiro(meBancoFim, QStringLiteral("Banco Final"), 99999999);
    f.copias = int(inteiro(meNumCopias, QStringLiteral("Cópias"), 0));
    // An empty box means no interest, the same as "0"; marca then leaves the stored rate alone.
    const QString juro = meJuroMensal.trimmed();
    const std::optional<Moeda> j = juro.isEmpty() ? std::optional<Moeda>(Moeda()) : LeMoeda(juro);
    if (!j && erro.isEmpty())
        erro = QStringLiteral("\"%1\" não é um número válido em \"Juros Mensal\".").arg(meJuroMensal);
    f.jurosMensal = j.value_or(Moeda());
    if (!erro.isEmpty()) {
        dialogos().mostra(erro);
        return std::nullopt;
    }
    return f;
}

// Must run after ctx_ is reset and before the first note is copied from it. The fields are
// assigned inside the row callback, so without a matching branch row they keep the empty texts of
// the reset.
void EmiteDuplicataLogica::preencheEmitenteFilial()
{
    ConsultaLinhas(banco_,
                   QStringLiteral("SELECT NOME, FIL_ENDERE, FIL_NUMERO, FIL_BAIRRO, FIL_CEP, FIL_CIDADE, FIL_ESTADO, CGC, "
                                  "INSCEST, FIL_FONE, FIL_FAX FROM Filial WHERE Filial = ?"),
                   {krav::contexto().FilialAtual}, [&](const LinhaConsulta& l) {
                       ctx_.DupEmpNome = l.texto(0);
                       ctx_.DupEmpEndereco = l.texto(1) + QStringLiteral(", ") + (l.nulo(2) ? QString() : l.texto(2));
                       ctx_.DupEmpBairro = l.texto(3);
                       ctx_.DupEmpCepCidadeUf =
                           l.texto(4) + QStringLiteral(" - ") + l.texto(5).trimmed() + QStringLiteral(" - ") + l.texto(6);
                       ctx_.DupEmpCidade = l.texto(5);
                       ctx_.DupEmpCnpj = l.texto(7);
                       ctx_.DupEmpIE = l.texto(8);
                       ctx_.DupEmpFone = l.texto(9);
                       ctx_.DupEmpFax = l.texto(10);
                   });
}

ClienteNota clienteDuplicata(Banco& b, int filial, int codigo)
{
    ClienteNota c;
    ConsultaLinhas(b,
                   QStringLiteral("SELECT Cod_Clifor, NOME, ENDERECO, NUMERO, COMPLEMENTO, BAIRRO, CIDADE, ESTADO, "
                                  "COD_CEPEND, END_COB, NUM_COB, COMPLCOB, BAICOB, CID_COB, EST_COB, COD_CEPCOB, CGC, "
                                  "INSC_EST, DDDFone1, TELEFONE1, FAX FROM Clifor WHERE Filial = ? AND Cod_Clifor = ?"),
                   {filial, codigo}, [&](const LinhaConsulta& l) {
                       auto t = [&](int i) { return l.nulo(i) ? QString() : l.texto(i); };
                       // Filled by position: the SELECT's column order must match the member order
                       // of ClienteNota, after the leading `encontrado`. A column added or moved
                       // in one has to follow in the other.
                       c = {true,  int(l.inteiro(0)), t(1),  t(2),  t(3),  t(4),  t(5),  t(6),  t(7),  t(8), t(9),
                            t(10), t(11),             t(12), t(13), t(14), t(15), t(16), t(17), t(18), t(19), t(20)};
                   });
    return c;
}

// Subtracts the settlements whose history has Tipo_Histo '1'; settlements of other types do not
// lower the balance. With no such row the sum is null and counts as 0, so the full value is open.
// A note of 500.00 with settlements of 200.00 and 300.00 gives zero.
Moeda EmiteDuplicataLogica::saldoAberto(const DuplicataNota& d)
{
    const QVariant pago = ConsultaValor(
        banco_,
        QStringLiteral("SELECT SUM(b.VALOR) FROM Baixadpl b JOIN Histcc h ON h.Cod_Histo = b.Cod_Histo "
                       "WHERE b.Filial = ? AND b.SISTEMA = ? AND b.Cod_Clifor = ? AND b.DUPLICATA = ? AND b.DATA_ENT = ? "
                       "AND h.Tipo_Histo = '1'"),
        {d.filial, d.sistema, d.codClifor, d.duplicata, d.dataEnt});
    return d.valor - Moeda::deDouble(pago.toDouble());
}

// Tests the row's own fields first and leaves the two database lookups for last. It is more than a
// test: with an addendum it also rewrites the issuer block in ctx_, so it has to run before the
// note takes its copy of the context.
bool EmiteDuplicataLogica::selecionada(const DuplicataNota& d, const Faixas& f)
{
    if (!cbReemissao && d.emitiuDuplicata)
        return false;
    // Both conditions are needed to treat a note as a cash sale: type "A" with a due date after
    // the entry date still passes.
    if (!ChkImpraVista && d.tipoVcto == QStringLiteral("A") && d.dataVen == d.dataEnt)
        return false;
    // Receivable numbers compare as text: "10" sorts before "9", so limits "1" to "5" let "10"
    // through. A blank document or bank was loaded as 0 and passes when the lower limit is 0.
    if (d.codClifor < f.clienteIni || d.codClifor > f.clienteFim || comparaTexto(d.duplicata, f.dupIni) < 0
        || comparaTexto(d.duplicata, f.dupFim) > 0 || d.tdocCod < f.docIni || d.tdocCod > f.docFim
        || d.codBanco < f.bancoIni || d.codBanco > f.bancoFim)
        return false;
    // The addendum must match exactly. Since it is fixed for the run, each note that passes sets
    // the issuer again from its own contractor, and no note carries the contractor of an earlier
    // one.
    if (!ctx_.DupAditivo.isEmpty()) {
        if (d.contrato != ctx_.DupAditivo)
            return false;
        // The contractor issues the notes of its addendum, from here on.
        const ClienteNota c = clienteDuplicata(banco_, d.filial, d.contratante);
        ctx_.DupEmpNome = c.nome;
        ctx_.DupEmpEndereco = c.endereco + QStringLiteral(", ") + c.numero;
        ctx_.DupEmpBairro = c.bairro;
        ctx_.DupEmpCepCidadeUf = c.cep + QStringLiteral(" - ") + c.cidade.trimmed() + QStringLiteral(" - ") + c.estado;
        ctx_.DupEmpCidade = c.cidade;
        ctx_.DupEmpCnpj = c.cgc;
        ctx_.DupEmpIE = c.inscEst;
        ctx_.DupEmpFone = c.telefone1;
        ctx_.DupEmpFax = c.fax;
    }
    // Any balance other than zero counts as open, a negative one included. The settlements are
    // queried only when the box is checked.
    return !ChkImprSoEmAberto || saldoAberto(d) != Moeda();
}

// Finds the row by its five key fields and returns true only when it was found and the write went
// through, which is what the run adds up as marked notes.
bool EmiteDuplicataLogica::marca(const DuplicataNota& d, Moeda jurosMensal)
{
    // The lock, the mark and the lock's release in one commit.
    Table t(QStringLiteral("Duplicat"), &banco_);
    t.Open();
    bool achada = false;
    const bool gravada = GravaCadeia(
        banco_,
        [&](Transacao&) {
            achada = t.FindKey({d.filial, d.sistema, d.codClifor, d.duplicata, d.dataEnt});
            if (!achada)
                return;
            t.Edit();
            t[QStringLiteral("EmitiuDuplicata")].SetAsBoolean(true);
            // A rate of zero keeps the PERC_JURO already stored instead of clearing it.
            if (jurosMensal != Moeda())
                t[QStringLiteral("PERC_JURO")].SetAsFloat(jurosMensal.paraDouble());
            t.Post();
        },
        {&t});
    return gravada && achada;
}

EmiteDuplicataLogica::Resultado EmiteDuplicataLogica::BotaoGerarClick(MotorImpressao& m)
{
    Resultado res;
    const Contexto& c = krav::contexto();
    // A company that never issued a receivable has no receivable tables yet.
    garanteTabelasReceber(banco_);
    const std::optional<Faixas> f = leFaixas();
    // Nothing has been printed or marked yet, and `executado` stays false so the caller can tell a
    // refused box from a run that found no notes.
    if (!f)
        return res;
    res.executado = true;
    const EscolhaLayout escolha = layoutDuplicata(c.ModeloNF, ChkImprRascunho, ChkImprCompleta);
    const bool linhasGraficas = escolha.tipo == EscolhaLayout::Tipo::GraficoComValorNota
                                || escolha.tipo == EscolhaLayout::Tipo::GraficoSemValorNota;
    // The work table, the set-up dialog and the report all follow the
    // branch's layout, as the rows do: an installation number that differs
    // from it can no longer pick another report than its rows.
    const bool grafica = instalacoes::duplicataGrafica(c.ModeloNF);
    const int relatorio = c.ModeloNF;
    Table tmp;
    linhasGraficas_ = 0;
    // The two flags differ when a graphic model prints a draft: the layout is then a text one, so
    // the table is prepared but gets no rows, and the report at the end is skipped.
    if (grafica || linhasGraficas)
        preparaDuplicatasGraficas(tmp);

    // Must come before the receivables query, which reads this value back through `c`.
    krav::contexto().SistemaDuplicata = QStringLiteral("0");
    if (ChkImprRascunho || !grafica)
        m.SelecionaTipoImpressao();
    m.NumeroPagina = 1;
    m.LinhaAtual = 1;
    // In this case one output is opened for the whole run and closed at its end; the last-page
    // step below must therefore leave it open.
    const bool saidaUnica = m.ModoImpressao == QLatin1Char('T') && m.ImpressaoViaTs();
    if (saidaUnica)
        m.AbreSaidaImpressao();

    // Starts from a blank context so that an issuer or a place of payment from an earlier run
    // cannot reach these notes.
    ctx_ = ContextoDuplicata();
    ctx_.DupCopias = f->copias;
    ctx_.DupAditivo = meAditivo;
    preencheEmitenteFilial();
    if (escolha.tipo == EscolhaLayout::Tipo::Formulario) {
        // The installation's own city, a branch setting; the branch's city
        // when it is not set.
        ctx_.DupCidadeInstalacao =
            LeParametroTexto(banco_, QString::number(c.FilialAtual), QStringLiteral("CidadeDuplicata")).trimmed();
        // Needs the branch block already read. As it is settled before the loop, a contractor
        // taken as issuer later does not change this city.
        if (ctx_.DupCidadeInstalacao.isEmpty())
            ctx_.DupCidadeInstalacao = ctx_.DupEmpCidade.trimmed().toUpper();
    }

    // All candidates are held in memory before the first one is printed or marked. The query
    // narrows by branch, system, client and DATA_ENT, which is the date the emission boxes limit;
    // selecionada applies the rest.
    std::vector<DuplicataNota> linhas;
    ConsultaLinhas(banco_,
                   QStringLiteral("SELECT Filial, SISTEMA, Cod_Clifor, DUPLICATA, DATA_ENT, Nota, TDoc_Cod, Cod_Banco, "
                                  "Cod_Vend1, VALOR, VALOR_NOTA, PER_DESC, DESCATEVCT, DATA_EMI, DATA_VEN, TIPO_VCTO, "
                                  "OBS1, Contrato, Contratant, EmitiuDuplicata FROM Duplicat "
                                  "WHERE Filial = ? AND SISTEMA = ? AND Cod_Clifor >= ? AND Cod_Clifor <= ? "
                                  "AND DATA_ENT >= ? AND DATA_ENT <= ? ORDER BY DUPLICATA"),
                   {c.FilialAtual, c.SistemaDuplicata, f->clienteIni, f->clienteFim, f->emissaoIni, f->emissaoFim},
                   [&](const LinhaConsulta& l) {
                       auto t = [&](int i) { return l.nulo(i) ? QString() : l.texto(i); };
                       auto n = [&](int i) { return l.nulo(i) ? 0 : int(l.inteiro(i)); };
                       // Also filled by position, in the member order of DuplicataNota. Null
                       // numbers become 0, so the last two flags keep a blank invoice or seller
                       // apart from a real 0; a null issue mark counts as not issued.
                       linhas.push_back({n(0), t(1), n(2), t(3), l.data(4), n(5), n(6), n(7), n(8),
                                         Moeda::deDouble(l.real(9)), Moeda::deDouble(l.real(10)), l.real(11), n(12),
                                         l.data(13), l.data(14), t(15), t(16), t(17), n(18), !l.nulo(19) && l.inteiro(19) != 0,
                                         l.nulo(5), l.nulo(8)});
                   });
    // The stores' own client codes stand for client 1 in model 134.
    std::vector<int> lojas;
    if (instalacoes::lojasComoCliente1(c.ModeloNF)) {
        banco_.garanteTabela(QStringLiteral("Lojas"));
        ConsultaLinhas(banco_, QStringLiteral("SELECT Cod_Clifor FROM Lojas"), {},
                       [&](const LinhaConsulta& l) { lojas.push_back(int(l.inteiro(0))); });
    }

    // Notes already handed to the layout but not yet marked, because their page may still be
    // waiting to go out.
    std::vector<DuplicataNota> pendentes;
    auto marcaPendentes = [&] {
        for (const DuplicataNota& p : pendentes)
            res.marcadas += marca(p, f->jurosMensal);
        pendentes.clear();
    };
    for (const DuplicataNota& d : linhas) {
        // Called before the selection, so it also reports notes that are then skipped.
        if (andamento)
            andamento(d.duplicata);
        if (!selecionada(d, *f))
            continue;
        NotaDuplicata nota;
        nota.dup = d;
        ctx_.DupJuroDia = juroDiaDuplicata(d.valor, f->jurosMensal);
        int codigo = d.codClifor;
        // The replacement affects the client row and the purchase order lookup. `d` keeps its own
        // code, which marca needs to find the receivable.
        if (instalacoes::lojasComoCliente1(c.ModeloNF) && std::find(lojas.begin(), lojas.end(), codigo) != lojas.end())
            codigo = 1;
        nota.cliente = clienteDuplicata(banco_, d.filial, codigo);
        ctx_.DupPracaPagto = QStringLiteral("A MESMA");
        if (instalacoes::pracaPagamentoCobranca(c.ModeloNF) && !nota.cliente.endCob.isEmpty())
            ctx_.DupPracaPagto = nota.cliente.endCob.trimmed() + QStringLiteral(" - ") + nota.cliente.cidCob.trimmed()
                                 + QStringLiteral(" - ") + nota.cliente.estCob.trimmed() + QStringLiteral(" - ")
                                 + nota.cliente.cepCob.trimmed();
        // Counts back from the due date: due on the 20th with 5 days gives the 15th. Without a due
        // date the discount date stays invalid.
        ctx_.DupDataDesc = d.dataVen.isValid() ? d.dataVen.addDays(-d.descAteVct) : QDate();
        ctx_.DupVencTexto = d.tipoVcto == QStringLiteral("A")   ? QStringLiteral("A VISTA")
                            : d.tipoVcto == QStringLiteral("P") ? QStringLiteral("APRES.")
                                                                : DateToStr(d.dataVen);
        nota.bancoAbrev = ConsultaValor(banco_, QStringLiteral("SELECT ABREV FROM Banco WHERE Filial = ? AND Cod_Banco = ?"),
                                        {d.filial, d.codBanco})
                              .toString();
        nota.vendedorNome =
            ConsultaValor(banco_, QStringLiteral("SELECT NOME_VENDE FROM Vendedor WHERE Filial = ? AND Cod_Vende = ?"),
                          {d.filial, d.codVend1})
                .toString();
        nota.extenso = extensoDuplicata(d.valor);
        if (escolha.formulario && formularioLeOrdemCompra(*escolha.formulario))
            nota.ocCliente = ConsultaValor(banco_,
                                           QStringLiteral("SELECT OC_DOCLIE FROM Notas WHERE Filial = ? AND Num_Nota = ? "
                                                          "AND Tipo_Nota = 1 AND Cod_Clifor = ? AND DT_ENTRADA = ?"),
                                           {d.filial, d.nota, codigo, d.dataEnt})
                                 .toString();
        // Copied after every per-note value is set; a value put into ctx_ below this line would
        // miss the note.
        nota.ctx = ctx_;

        using T = EscolhaLayout::Tipo;
        switch (escolha.tipo) {
        case T::Completa: ImprimeDuplicataCompleta(m, nota); break;
        case T::Rascunho: ImprimeDuplicataRascunho(m, nota); break;
        case T::GraficoComValorNota:
        case T::GraficoSemValorNota:
            linhasGraficas_ += acrescentaDuplicataGrafica(tmp, nota, escolha.tipo == T::GraficoComValorNota);
            break;
        case T::Formulario: ImprimeDuplicataInstalacao(m, *escolha.formulario, nota); break;
        case T::Nenhum: break;
        }
        if (m.falhou())
            break;  // the output failed: nothing more goes out, nothing more is marked
        if (escolha.tipo != T::Nenhum)
            ++res.impressas;
        // A note is marked once its page went out: the complete note's
        // half-filled page waits for the next note or the end of the run.
        pendentes.push_back(d);
        // A complete note that leaves the page half filled stays pending; when a later one brings
        // LinhaAtual back to 1, both are marked together. The other layouts mark after each note.
        if (escolha.tipo != T::Completa || m.LinhaAtual == 1)
            marcaPendentes();
    }

    // Sends out the last half-filled page, which no further note will complete. This has to
    // precede the final marking.
    if (escolha.tipo == EscolhaLayout::Tipo::Completa && m.LinhaAtual != 1 && !m.falhou()) {
        m.ImprimePagina();
        if (m.ModoImpressao == QLatin1Char('T') && !m.ImpressaoViaTs())
            m.FechaSaidaImpressao();
    }
    // Tested again because the page just sent may have failed; the notes still pending then stay
    // unmarked and can be selected again.
    if (!m.falhou())
        marcaPendentes();
    // The report gets ctx_ as the last processed note left it, and looks clients up by their code
    // in the current branch.
    if (!ChkImprRascunho && (grafica || linhasGraficas))
        mostraDuplicatasGraficas(tmp, relatorio, c.NomeFilialAtual, ctx_, [this, &c](int codigo) {
            return clienteDuplicata(banco_, c.FilialAtual, codigo);
        });
    if (m.ImpressaoViaTs() && m.saidaAberta())
        m.FechaSaidaImpressao();
    res.fechaTela = instalacoes::fechaAposEmitirDuplicatas(c.ModeloNF);
    return res;
}

} // namespace krav
