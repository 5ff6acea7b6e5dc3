/*
 * Declares the shared services' tables in the catalogue, once per run, and holds three small
 * conversions those services use: a cache key for a database, the text of an error and a branch as
 * a bound value. Declaring only tells the catalogue the layouts; no table is created in a database
 * here.
 */
#include "services/tabelas_servicos.h"

#include "data/banco.h"
#include "data/catalogo.h"
#include "data/erros.h"

namespace krav {

namespace {

// The look-up goes by name alone, so an earlier declaration stays even when its fields differ from
// the ones here.
void defineSeAusente(const DefTabela& t)
{
    auto& c = Catalogo::global();
    if (!c.procura(t.nome))
        c.define(t);
}

} // namespace

void defineTabelasServicos()
{
    // The static's initialiser runs the block on the first call only, and concurrent callers wait
    // for it. If it throws, the next call tries again, and the tables already declared are
    // skipped.
    static const bool feito = [] {
        defineSeAusente(Tabela("ParametrosEmpresa")
                            .campo("Filial", TipoCampo::Integer, 0, true)
                            .campo("CodParametro", TipoCampo::Integer, 0, true)
                            .str("DescParametro", 255)
                            .str("NomeParametro", 40)
                            .str("ValorStr", 255)
                            .flt("ValorNumerico")
                            .memo("ValorWide")
                            .blob("ValorOleObject")
                            .boolean("ValorBoolean")
                            .date("DataCadastro")
                            .date("DataManutencao")
                            .chave("Filial;CodParametro")
                            .indice("Nome", "Filial;NomeParametro"));

        // The counter closes the key so that two entries of the same user, window and action at
        // the same time stay separate rows.
        defineSeAusente(Tabela(TabelaModeloLogSys)
                            .campo("Filial", TipoCampo::Integer, 0, true)
                            .campo("Data", TipoCampo::Date, 0, true)
                            .campo("Hora", TipoCampo::Time, 0, true)
                            .campo("Janela", TipoCampo::String, 60, true)
                            .campo("Acao", TipoCampo::String, 1, true)
                            .campo("Usuario", TipoCampo::String, 6, true)
                            .autoinc("AutoInc") // filled by the engine
                            .str("Tabela", 30)
                            .str("Log", 250)
                            .chave("Filial;Data;Hora;Janela;Acao;Usuario;AutoInc"));
        // No key, as the viewers' filters expect; the index serves the
        // "word already listed?" look-up of every audit call.
        defineSeAusente(Tabela("LogSys_Tipos").str("Tipo", 1).str("Campo", 60).indice("Campo", "Campo"));

        // Groups and rights, filled by the users registry and the
        // administration of the outside launcher; read here.
        defineSeAusente(Tabela("GruposUsuarios")
                            .str("CodigoGrupo", 10)
                            .str("DescGrupo", 40)
                            .str("Ativo", 1)
                            .chave("CodigoGrupo"));
        // The key leads with branch and group, so finding a user's groups needs the second index,
        // which leads with branch and user.
        defineSeAusente(Tabela("GruposPorUsuario")
                            .integer("CodFilGrupo")
                            .str("CodGrupo", 10)
                            .str("CodUsuario", 6)
                            .chave("CodFilGrupo;CodGrupo;CodUsuario")
                            .indice("Usuario", "CodFilGrupo;CodUsuario"));
        defineSeAusente(Tabela("PermissoesPorGrupo")
                            .str("CodGrupoUsuario", 10)
                            .integer("Permissao")
                            .str("NomePermissao", 60)
                            .str("DescPermissao", 100)
                            .chave("CodGrupoUsuario;Permissao"));
        defineSeAusente(Tabela("permissoes").str("NomePermissao", 60).str("DescPermissao", 100).chave("NomePermissao"));
        return true;
    }();
    (void)feito;
}

// The prefix keeps a file and a schema of the same name apart: "sqlite:loja" and "pg:loja". Any
// engine other than SQLite gets "pg:".
QString identidadeBanco(const Banco& banco)
{
    return (banco.motor() == Motor::SQLite ? QStringLiteral("sqlite:") : QStringLiteral("pg:")) + banco.local();
}

// The cast looks at the real type behind the reference, so callers must catch by reference; a copy
// made as std::exception would lose the database message. Other exceptions' text is read as UTF-8.
QString mensagemErro(const std::exception& e)
{
    if (auto* b = dynamic_cast<const ErroBanco*>(&e))
        return b->mensagem();
    return QString::fromUtf8(e.what());
}

// Text such as " 012 " becomes the number 12, which compares properly with an integer column. Text
// that is not a whole number, an empty one included, is passed on unchanged and untrimmed.
QVariant valorFilial(const QString& filial)
{
    bool ok = false;
    const qint64 n = filial.trimmed().toLongLong(&ok);
    return ok ? QVariant(n) : QVariant(filial);
}

} // namespace krav
