// A registry screen over the rows of one master (an invoice item's
// observation lines, say): the list bound to the master's key, and new rows
// numbered on from the master's last one.

#include "data/banco.h"
#include "data/erros.h"
#include "ui/cadastro_base.h"

namespace krav {

namespace {

// One part of the master's key: the field name as the table defines it, that name as written in
// SQL, and its value converted for the engine.
struct CampoMestre {
    QString nome;
    QString sql;
    QVariant valor;
};

std::vector<CampoMestre> camposMestre(Table& t, const ConfigCadastro& cfg)
{
    std::vector<CampoMestre> r;
    // No master configured gives an empty list, which callers turn into no condition at all.
    if (cfg.camposMestre.isEmpty())
        return r;
    const QStringList nomes = cfg.camposMestre.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const QVariantList valores = cfg.valoresMestre ? cfg.valoresMestre() : QVariantList();
    // A missing value must not just shorten the condition, which would then match other masters'
    // rows. Two names with one value, or with no valoresMestre, throw.
    if (valores.size() != nomes.size())
        throw ErroBanco(QStringLiteral("Chave do registro mestre incompleta em %1").arg(t.def().nome));
    Banco& b = t.banco();
    for (qsizetype k = 0; k < nomes.size(); ++k) {
        const DefCampo* c = t.def().campo(nomes[k]);
        if (!c)
            throw ErroBanco(QStringLiteral("Campo %1 não existe na tabela %2").arg(nomes[k], t.def().nome));
        r.push_back({c->nome, b.nomeSql(c->nome), b.paraMotor(valores[k], c->tipo)});
    }
    return r;
}

} // namespace

// Extends a condition the caller may have begun: "X = ?" with key fields A and B becomes "X = ?
// AND A = ? AND B = ?". Values are appended in the order of the marks.
void CadastroLogica::filtroMestre(QString& condicao, QVariantList& valores)
{
    for (const CampoMestre& c : camposMestre(Tabela, cfg_)) {
        if (!condicao.isEmpty())
            condicao += QStringLiteral(" AND ");
        condicao += c.sql + QStringLiteral(" = ?");
        valores << c.valor;
    }
}

void CadastroLogica::igualdadesMestre(QStringList& campos, QVariantList& valores)
{
    for (const CampoMestre& c : camposMestre(Tabela, cfg_)) {
        campos << c.nome;
        valores << c.valor;
    }
}

int CadastroLogica::proximaSequencia()
{
    Banco& b = Tabela.banco();
    const DefCampo* seq = Tabela.def().campo(cfg_.campoSequencia);
    if (!seq)
        throw ErroBanco(QStringLiteral("Campo %1 não existe na tabela %2").arg(cfg_.campoSequencia, Tabela.def().nome));
    QString onde;
    QVariantList valores;
    filtroMestre(onde, valores);
    const QString sql = QStringLiteral("SELECT MAX(%1) FROM %2").arg(b.nomeSql(seq->nome), b.nomeSql(Tabela.def().nome)) +
                        (onde.isEmpty() ? QString() : QStringLiteral(" WHERE ") + onde);
    // With no rows MAX is null, toInt gives 0 and numbering starts at 1; a highest number of 7
    // gives 8, and gaps are not refilled.
    return b.escalar(sql, valores).toInt() + 1;
}

void CadastroLogica::preencheMestre()
{
    if (!cfg_.camposMestre.isEmpty()) {
        const QStringList nomes = cfg_.camposMestre.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        const QVariantList valores = cfg_.valoresMestre ? cfg_.valoresMestre() : QVariantList();
        // Stops at the shorter list instead of throwing, though proximaSequencia below still
        // rejects unequal counts when a sequence field is configured.
        for (qsizetype k = 0; k < nomes.size() && k < valores.size(); ++k)
            Tabela[nomes[k]].SetValue(valores[k]);
    }
    if (!cfg_.campoSequencia.isEmpty())
        Tabela[cfg_.campoSequencia].SetAsInteger(proximaSequencia());
}

} // namespace krav
