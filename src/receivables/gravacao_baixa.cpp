/*
 * Writes a prepared settlement and all that depends on it. The overload taking a Banco makes the
 * tables, takes the receivable's lock and runs the overload taking a Transacao, which does the
 * writing. One running number ties the steps together: it starts at the main row, grows with each
 * following row, and its last value marks the accounting lines. The balance is rebuilt once the
 * rows are in, and the debtor-registry step then decides by that balance.
 */
#include "receivables/gravacao_baixa.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/banco.h"
#include "data/catalogo.h"
#include "data/dataset.h"
#include "data/erros.h"
#include "data/resultado.h"
#include "invoicing/gravacao/desdobramento_nota.h"
#include "receivables/baixas_sql.h"
#include "receivables/tabelas_receber.h"
#include "services/falha_gravacao.h"
#include "services/log_sistema.h"

namespace krav {

std::function<void(const char*)>& marcoBaixa()
{
    static std::function<void(const char*)> f;
    return f;
}

namespace {

void marco(const char* nome)
{
    // Calling an empty std::function throws, so the hook is tested first.
    if (marcoBaixa())
        marcoBaixa()(nome);
}

QVariantMap comChave(QVariantMap linha, const ChaveDuplicata& c, int seq)
{
    // Inserting into the map replaces an equal key, so the receivable's key and number win over
    // values the prepared row already had.
    linha.insert(QStringLiteral("Filial"), c.filial);
    linha.insert(QStringLiteral("SISTEMA"), c.sistema);
    linha.insert(QStringLiteral("Cod_Clifor"), c.cliente);
    linha.insert(QStringLiteral("DUPLICATA"), c.duplicata);
    linha.insert(QStringLiteral("DATA_ENT"), c.entrada);
    linha.insert(QStringLiteral("Num_Seq"), seq);
    return linha;
}

/// The fields an alteration names, written into the settlement `seq`.
void alteraBaixa(Banco& b, const ChaveDuplicata& c, int seq, const QVariantMap& campos)
{
    const DefTabela& t = Catalogo::global().obtem(QStringLiteral("Baixadpl"));
    QStringList sets;
    QVariantList valores;
    for (auto it = campos.cbegin(); it != campos.cend(); ++it) {
        // Each name goes into the SQL text, so it must exist in the catalogue; an unknown one
        // throws before anything is updated.
        const DefCampo* f = t.campo(it.key());
        if (!f)
            throw ErroBanco(QStringLiteral("Campo %1 não existe na tabela %2").arg(it.key(), t.nome));
        // The number locates the row and is not rewritten. Comparing catalogue entries recognises
        // it by whatever spelling the lookup accepts.
        if (t.campo(QStringLiteral("Num_Seq")) == f)
            continue;
        sets << b.nomeSql(f->nome) + QStringLiteral(" = ?");
        valores << b.paraMotor(it.value(), f->tipo);
    }
    // With nothing to set, the UPDATE would be invalid SQL.
    if (sets.isEmpty())
        return;
    roda(b,
         QStringLiteral("UPDATE Baixadpl SET %1 WHERE %2 AND COALESCE(Num_Seq, 0) = ?")
             .arg(sets.join(QStringLiteral(", ")), baixas_sql::daDuplicata(b, QStringLiteral("Baixadpl"))),
         valores + c.valores(b) + QVariantList{seq});
}

int ultimaSequencia(Banco& b, const ChaveDuplicata& c)
{
    Resultado r = rodaPreparada(
        b, QStringLiteral("SELECT MAX(x.Num_Seq) FROM Baixadpl x WHERE %1").arg(baixas_sql::daDuplicata(b, QStringLiteral("x"))),
        c.valores(b));
    // MAX over no rows gives one NULL row, which reads as 0, so a first settlement gets number 1.
    return r.proxima() ? r.valor(0).toInt() : 0;
}

void gravaLote(Banco& b, const ChaveDuplicata& c, const LoteBaixa& l, int seq, bool alteracao, int seqAnterior)
{
    const QString& p = l.prefixo;
    if (alteracao)
        rodaPreparada(b,
                      QStringLiteral("DELETE FROM %1Loteictb WHERE Filial = ? AND COALESCE(Cod_Clifor, 0) = ? AND "
                                     "COALESCE(DOCUMENTO, '') = ? AND COALESCE(Num_Baixa, 0) = ?")
                          .arg(p),
                      {c.filial, c.cliente, c.duplicata, seqAnterior});
    // Settlements sharing a lot share one header: the first creates it and later ones leave it as
    // it is.
    rodaPreparada(b,
                  QStringLiteral("INSERT INTO %1LOTECTB (Filial, Num_Lote, Tipo_Lote, Dt_Movim) VALUES (?, ?, ?, ?) "
                                 "ON CONFLICT DO NOTHING")
                      .arg(p),
                  {l.filial, l.numLote, l.tipoLote, b.paraMotor(l.dtMovim, TipoCampo::Date)});
    // Each line is copied because its number is set here while the prepared settlement stays
    // unchanged.
    for (QVariantMap linha : l.linhas) {
        linha.insert(QStringLiteral("Num_Baixa"), seq);
        insereLinhaPlano(b, QStringLiteral("Loteictb"), linha, false, p);
    }
}

/// A receivable paid off that was registered with the debtor registry:
/// its mark goes, and when the client has no other such receivable a
/// removal entry is kept and the user reminded.
bool acompanhaSpc(Banco& b, const ChaveDuplicata& c, const SaldoDuplicata& s, const QString& nome)
{
    // A balance of zero or below counts as paid off; only receivables of system "0" are followed.
    if (s.saldo > Moeda() || c.sistema != QLatin1String("0"))
        return false;
    const QString onde = QStringLiteral(" WHERE Filial = ? AND SISTEMA = ? AND Cod_Clifor = ? AND DUPLICATA = ? AND DATA_ENT = ?");
    Resultado r = roda(b, QStringLiteral("SELECT RegSpc, NumRegSpc FROM Duplicat") + onde, c.valores(b));
    if (!r.proxima() || !r.valor(0).toBool())
        return false;
    // The number is kept now because NumRegSpc is set to NULL at the end, and the removal entry
    // needs it.
    const QString registro = r.valor(1).toString();
    r.fecha();
    roda(b, QStringLiteral("UPDATE Duplicat SET RegSpc = ?") + onde,
         QVariantList{b.paraMotor(false, TipoCampo::Boolean)} + c.valores(b));
    // This receivable's mark is already cleared, so the query can find only other ones of the same
    // branch, system and client.
    const bool outra = roda(b,
                            QStringLiteral("SELECT 1 FROM Duplicat WHERE Filial = ? AND SISTEMA = ? AND Cod_Clifor = ? AND "
                                           "RegSpc = ?"),
                            {c.filial, c.sistema, c.cliente, b.paraMotor(true, TipoCampo::Boolean)})
                           .proxima();
    if (!outra) {
        b.garanteTabela(QStringLiteral("RegSpc"));
        roda(b,
             QStringLiteral("INSERT INTO RegSpc (Filial, Cod_CliFor, Documento, TipoDoc, Emissao, Nome) VALUES (?, ?, ?, ?, ?, ?) "
                            "ON CONFLICT DO NOTHING"),
             {c.filial, c.cliente, registro, QStringLiteral("CRE"), b.paraMotor(c.entrada, TipoCampo::Date), nome});
    }
    // The number goes even when another registered receivable remains and no removal entry is
    // written.
    roda(b, QStringLiteral("UPDATE Duplicat SET NumRegSpc = NULL") + onde, c.valores(b));
    return !outra;
}

} // namespace

ResultadoBaixa GravaBaixa(Transacao& tr, const BaixaPreparada& p, const QDate& hoje)
{
    Banco& b = tr.banco();
    const ChaveDuplicata& c = p.duplicata;
    ResultadoBaixa r;
    int seq = 0;
    if (p.alteracao) {
        seq = p.principal.value(QStringLiteral("Num_Seq")).toInt();
        alteraBaixa(b, c, seq, p.principal);
    } else {
        // Reading the maximum and inserting are separate steps, so the lock must be held or two
        // stations could take the same number. With a highest number of 2 and two following rows,
        // the settlement gets 3 and the others 4 and 5; the accounting lines then carry 5.
        seq = ultimaSequencia(b, c) + 1;
        insereLinhaPlano(b, QStringLiteral("Baixadpl"), comChave(p.principal, c, seq));
    }
    r.sequencias.push_back(seq);
    marco("baixa");
    for (const QVariantMap& linha : p.seguintes) {
        ++seq;
        insereLinhaPlano(b, QStringLiteral("Baixadpl"), comChave(linha, c, seq));
        r.sequencias.push_back(seq);
    }
    marco("seguintes");
    if (p.cheque)
        insereLinhaPlano(b, QStringLiteral("Cheque"), *p.cheque);
    if (p.deveJuro)
        roda(b,
             QStringLiteral("UPDATE Duplicat SET DEVE_JURO = 'S' WHERE Filial = ? AND SISTEMA = ? AND Cod_Clifor = ? AND "
                            "DUPLICATA = ? AND DATA_ENT = ?"),
             c.valores(b));
    marco("cheque");
    if (p.lote)
        gravaLote(b, c, *p.lote, seq, p.alteracao, r.sequencias.front());
    marco("lote");
    // The rebuild must follow the settlement rows to count them, and precede the registry step,
    // which tests its result.
    r.saldo = AtualizaSaldoDuplicata(tr, c, hoje);
    marco("saldo");
    if (p.acompanhaSpc)
        r.lembreteSpc = acompanhaSpc(b, c, r.saldo, p.nomeCliente);
    if (p.auditoria) {
        const Contexto& ctx = contexto();
        GravaLogSistema(ctx.FilialAtual, p.auditoria->janela, p.auditoria->acao, ctx.UsuarioAtual, QString(),
                        p.auditoria->texto);
    }
    marco("fim");
    return r;
}

std::optional<ResultadoBaixa> GravaBaixa(Banco& b, const BaixaPreparada& p, const QDate& hoje)
{
    // Tables are made before the lock and the transaction, as the writing overload expects.
    garanteTabelasReceber(b);
    if (p.acompanhaSpc)
        b.garanteTabela(QStringLiteral("RegSpc"));
    try {
        ResultadoBaixa r;
        // The lambda fills r from inside the transaction. A false return means nothing was
        // written, so the empty result is dropped.
        if (!GravaSobTravaDuplicata(b, p.duplicata, [&](Transacao& tr) { r = GravaBaixa(tr, p, hoje); }))
            return std::nullopt;
        return r;
    } catch (const ErroBanco& e) {
        // Only database errors are shown and turned into an empty result, which callers cannot
        // tell from the user giving up; other exceptions pass through.
        mostraFalhaGravacao(QStringLiteral("BAIXADPL"), e);
        return std::nullopt;
    }
}

qint64 ProximoContadorReceber(Banco& b, int filial, const QString& campo)
{
    b.garanteTabela(QStringLiteral("CRECFG"));
    // If branch 5 has no row and the table holds branches 1 and 3, the counter of branch 1 is
    // raised.
    QVariant linha = b.escalar(QStringLiteral("SELECT Filial FROM CRECFG WHERE Filial = ?"), {filial});
    if (!linha.isValid())
        linha = b.escalar(QStringLiteral("SELECT MIN(Filial) FROM CRECFG"));
    // MIN over an empty table yields NULL rather than no row, so both cases are tested before the
    // branch number is used.
    if (!linha.isValid() || linha.isNull())
        throw ErroBanco(QStringLiteral("Configuração do contas a receber (CRECFG) não encontrada"));
    return b.incrementaContador(QStringLiteral("CRECFG"), {QStringLiteral("Filial")}, {linha.toInt()}, campo);
}

} // namespace krav
