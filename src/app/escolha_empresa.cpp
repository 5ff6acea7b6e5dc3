/*
 * Decides which company the program works with and prepares the shared context for it. FormShow
 * opens the company list and, for a launcher start, checks the user at once; otherwise the
 * window's timer calls Timer1Timer, which may narrow the list to one group. Both answer with a
 * Passo telling the window to wait, show the list, choose or end. Escolhe then acts on the list's
 * current row, copying it to the context and opening its database, so whatever moves the cursor or
 * the filter beforehand decides the company. FormClose releases the list and the launcher's login
 * database.
 */
#include "app/escolha_empresa.h"

#include "core/caminhos.h"
#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/regional.h"
#include "data/modulos/dm_filial.h"
#include "data/sessao.h"
#include "services/auxiliares.h"
#include "services/hash_senha.h"
#include "services/parametros.h"
#include "services/permissoes.h"
#include "services/usuarios.h"

#include <QCoreApplication>
#include <QFile>
#include <memory>
#include <termios.h>
#include <unistd.h>

namespace krav {

namespace {

// As the first argument this word marks a launcher start; the code, user and level follow at
// positions 1, 3 and 4.
const QString ArgumentoLancador = QStringLiteral("Os_Exec");
constexpr int LinhasPorLeitura = 64;

// Owns the login database beyond the call that opened it, because the permissions go on using it
// through a plain pointer. FormClose ends its life.
std::unique_ptr<Banco>& loginLancador()
{
    static std::unique_ptr<Banco> b;
    return b;
}

/// The login database of the launcher's start: the "Base" folder of
/// "newlogin.ini", as the folder of a company's data.
QString baseLoginLancador()
{
    return LeStringIni(caminhos::junta(caminhos::instalacao(), QStringLiteral("newlogin.ini")),
                       QStringLiteral("BaseLogin"), QStringLiteral("Base"));
}

} // namespace

void registraTabelaEmpresa()
{
    // The company list's layout is declared once, with the branch module.
    registraTabelasFilial();
}

bool existeListaEmpresas() { return bancoInstalacao().existeTabela(QStringLiteral("Empresa")); }

void AtualizaEstruturaEmpresa(Banco& b)
{
    // The UPDATE comes last because it needs the LOJA column. It fills only missing values: a
    // company with CODIGO 5 and no LOJA gets 5, while an existing LOJA 0 stays.
    static const char* const comandos[] = {
        "ALTER TABLE Empresa ADD COLUMN LOJA SMALLINT",
        "ALTER TABLE Empresa ADD COLUMN MULTIEMPRESAS BOOLEAN",
        "ALTER TABLE Empresa ADD COLUMN CLIENTEUNICO BOOLEAN",
        "ALTER TABLE Empresa ADD COLUMN PRODUTOUNICO BOOLEAN",
        "UPDATE Empresa SET LOJA = CODIGO WHERE LOJA IS NULL",
    };
    for (const char* sql : comandos) {
        // Each command has its own try, so a column that already exists does not stop the ones
        // after it.
        try {
            b.executa(QString::fromLatin1(sql));
        } catch (const std::exception&) {
            // The column is there already (or the list is read-only): the
            // list works as it is.
        }
    }
    b.esqueceTabelas();
}

std::optional<int> ValorGrupoDigitado(const std::optional<QString>& digitado)
{
    // A cancelled question gives -1, not an empty result, so the caller still runs its filter with
    // that number.
    if (!digitado)
        return -1;
    const QString& t = *digitado;
    // The bounds are compared as text, not as numbers: "12" sorts between them and becomes 12,
    // while "abc" sorts after "9" and gives -1. Text such as "5x" passes this test but fails the
    // conversion below, which gives no value at all.
    if (t < QLatin1String("0") || t > QLatin1String("9"))
        return -1;
    bool ok = false;
    const int v = t.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

UsuarioLancador ConfereUsuarioLancador(Banco& b, const QString& usuario, const QString& senha,
                                       const QString& nivelPedido)
{
    UsuarioLancador r;
    // A blank user or password is refused without touching the database. Each refusal in this
    // method returns r as it was created.
    if (usuario.isEmpty() || senha.isEmpty())
        return r;
    defineTabelasUsuarios();
    b.garanteTabela(QStringLiteral("Usuarios"));
    QSqlQuery q = b.executa(QStringLiteral("SELECT Senha, Nivel, Ativo FROM Usuarios WHERE Codigo = ?"), {usuario});
    if (!q.next())
        return r;
    const QString armazenada = q.value(0).toString();
    const QString nivel = q.value(1).toString().trimmed();
    // A missing or blank Ativo counts as active; only "N" does not.
    const bool ativo = q.value(2).toString().trimmed().toUpper() != QLatin1String("N");
    // Ends the read before the checks, since the values needed are already copied.
    q.finish();
    if (!ConfereSenha(armazenada, senha, FormaSenha::Usuario) || !ativo)
        return r;
    // Without a requested level, any level is accepted. When one is given it must equal the stored
    // level, ignoring case.
    if (!nivelPedido.isEmpty() && nivelPedido.compare(nivel, Qt::CaseInsensitive) != 0)
        return r;
    r.aceito = true;
    r.nivel = nivel;
    return r;
}

QString LeSenhaEntradaPadrao()
{
    // Typed at a terminal, the password must not be echoed.
    const bool terminal = isatty(STDIN_FILENO);
    termios antes{};
    if (terminal && tcgetattr(STDIN_FILENO, &antes) == 0) {
        // Echo is turned off in a copy, so the settings found at the start remain for the restore
        // after the read.
        termios sem = antes;
        sem.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &sem);
    }
    QFile entrada;
    QByteArray linha;
    if (entrada.open(stdin, QIODevice::ReadOnly))
        linha = entrada.readLine(1024);
    if (terminal)
        tcsetattr(STDIN_FILENO, TCSANOW, &antes);
    // Strips the line ending in either style, so "abc" followed by carriage return and line feed
    // gives "abc". Spaces are kept as part of the password.
    while (linha.endsWith('\n') || linha.endsWith('\r'))
        linha.chop(1);
    return QString::fromUtf8(linha);
}

Banco* bancoLoginLancador() { return loginLancador().get(); }

// ------------------------------------------------------------------ EscolhaEmpresa

EscolhaEmpresa::EscolhaEmpresa(QStringList argumentos, std::function<QString()> leSenha)
    : argumentos_(std::move(argumentos)), leSenha_(std::move(leSenha))
{
    registraTabelaEmpresa();
    if (!leSenha_)
        leSenha_ = LeSenhaEntradaPadrao;
    Empresa.Name = QStringLiteral("Empresa");
    Empresa.SetTableName(QStringLiteral("Empresa"));
    // The installation database is looked up at each opening, not when this object is built.
    Empresa.BeforeOpen = [](DataSet& ds) { ds.setBanco(&bancoInstalacao()); };
    Empresa.AfterOpen = [](DataSet& ds) { ds[QStringLiteral("Codigo")].DisplayFormat = QStringLiteral("000"); };
}

EscolhaEmpresa::~EscolhaEmpresa() = default;

bool EscolhaEmpresa::inicioPeloLancador() const
{
    return !argumentos_.isEmpty() && argumentos_.first().trimmed() == ArgumentoLancador;
}

void EscolhaEmpresa::abreLista()
{
    if (!Empresa.Active())
        Empresa.Open();
}

EscolhaEmpresa::Passo EscolhaEmpresa::FormShow()
{
    Contexto& c = contexto();
    bool existe = false;
    try {
        existe = existeListaEmpresas();
        if (existe)
            AtualizaEstruturaEmpresa(bancoInstalacao());
    } catch (const std::exception&) {
        // An installation database that cannot be reached is a missing list.
        existe = false;
    }
    AjustaConfiguracaoRegional();

    // Stale record locks need no sweep here: the data layer takes over a
    // lock whose owner no longer runs the moment another station meets it,
    // and a process's own locks go with its connection.

    c.EmpresaDbAberta = false;
    count = 0;
    if (existe) {
        try {
            // Each show starts from the whole list, so the group question
            // comes again when there are several groups.
            Empresa.Close();
            Empresa.SetFiltered(false);
            Empresa.SetFilter(QString());
            Empresa.Open();
            c.EmpresaDbAberta = true;
            count = Empresa.RecordCount();
        } catch (const std::exception&) {
            c.EmpresaDbAberta = false;
            count = 0;
        }
    }
    // The launcher path needs the list opened above to look up its company code. It never returns
    // Aguarda, so the timer plays no part in it.
    if (inicioPeloLancador())
        return inicioLancador();
    return Passo::Aguarda;
}

EscolhaEmpresa::Passo EscolhaEmpresa::inicioLancador()
{
    Contexto& c = contexto();
    // Reading with value() gives an empty text for an argument that was not passed, and the checks
    // below then refuse the start.
    const QString codigo = argumentos_.value(1).trimmed();
    const QString usuario = argumentos_.value(3).trimmed();
    const QString nivelPedido = argumentos_.value(4).trimmed();
    // The password is read before anything else, so the launcher is never
    // left blocked writing it.
    const QString senha = leSenha_();

    // Every refusal looks the same to the user and ends the program, whichever check failed.
    auto recusa = [] {
        dialogos().mostra(QStringLiteral("Acesso negado"));
        return Passo::Encerra;
    };
    try {
        // A code missing from the list must not open another company.
        bool achou = false;
        if (c.EmpresaDbAberta) {
            bool ok = false;
            const int numero = codigo.toInt(&ok);
            abreLista();
            // The conversion result is tested too, because a code that is not a number converts to
            // 0 and could match a company numbered 0. A match also leaves the cursor on the row
            // that Escolhe will use.
            achou = ok && Empresa.Locate(QStringLiteral("Codigo"), numero);
        }
        if (!achou)
            return recusa();

        const QString base = baseLoginLancador();
        std::unique_ptr<Banco> login;
        std::unique_ptr<Banco> daEmpresa;
        Banco* usuarios = nullptr;
        // Users are checked in the login database when one is configured, otherwise in the
        // company's own. The latter is opened just for this check and closes when the method
        // returns.
        if (!base.isEmpty()) {
            login = abreBancoDoDiretorio(base);
            usuarios = login.get();
        } else {
            daEmpresa = abreBancoDoDiretorio(Empresa[QStringLiteral("Diretorio")].AsString());
            usuarios = daEmpresa.get();
        }
        const UsuarioLancador prova = ConfereUsuarioLancador(*usuarios, usuario, senha, nivelPedido);
        if (!prova.aceito)
            return recusa();

        c.LoginExterno = true;
        c.AliasBanco = base.endsWith(QLatin1Char('\\')) ? base : base + QLatin1Char('\\');
        c.UsuarioAtual = usuario;
        c.NivelUsuario = prova.nivel;
        c.UsuarioLogado = true;
        // Ownership moves to the static before the permissions receive the pointer. Without a
        // login database that pointer is null.
        loginLancador() = std::move(login);
        defineBancoPermissoes(loginLancador().get());
        // Cached values may come from the database used before, so they are dropped once the
        // source has changed.
        LiberaCachePermissoes();
        LiberaCacheParametros();
        return Passo::Escolhe;
    } catch (const std::exception&) {
        return recusa();
    }
}

bool EscolhaEmpresa::variosGrupos()
{
    abreLista();
    Empresa.First();
    const qint64 primeiro = Empresa[QStringLiteral("Grupo")].AsInteger();
    // One row with a group other than the first row's is enough: groups 1, 1 and 2 compare against
    // 1 and find the 2. A company without a group counts as group 0. The method leaves the cursor
    // on the first row.
    return bancoInstalacao()
        .escalar(QStringLiteral("SELECT 1 FROM Empresa WHERE COALESCE(Grupo, 0) <> ? LIMIT 1"), {primeiro})
        .isValid();
}

EscolhaEmpresa::Passo EscolhaEmpresa::Timer1Timer()
{
    // Set by Escolhe once a single company has been chosen. When the list is shown again after
    // that session, choosing automatically would reopen the same company without end, so the
    // program closes instead.
    if (marcaEmpresaUnica)
        return count > 1 ? Passo::MostraLista : Passo::Encerra;
    if (count <= 1)
        return Passo::Escolhe;

    if (variosGrupos()) {
        const std::optional<QString> digitado =
            dialogos().entrada(QStringLiteral("Grupo"), QStringLiteral("Codigo"), QString(), false);
        // Kept for Escolhe, which puts the group in the context; a cancelled question leaves it
        // empty, and then the context's group is not changed.
        grupoDigitado = digitado.value_or(QString());
        const std::optional<int> valor = ValorGrupoDigitado(digitado);
        bool aceito = false;
        Empresa.Close();
        // Text that gives no number skips the search and goes straight to the refusal. A number
        // without companies, including the -1 of a cancelled question, first gets the message that
        // the group is not registered.
        if (valor) {
            try {
                // Typing 0 also finds the companies that have no group.
                Empresa.SetFilter(QStringLiteral("COALESCE(Grupo, 0) = ?"), {*valor});
                Empresa.SetFiltered(true);
                Empresa.Open();
                count = Empresa.RecordCount();
                aceito = count > 0;
                if (!aceito)
                    dialogos().mostra(QStringLiteral("Grupo não cadastrado"));
            } catch (const std::exception&) {
                aceito = false;
            }
        }
        if (!aceito) {
            QCoreApplication::processEvents();
            dialogos().mostra(QStringLiteral("Acesso negado"));
            return Passo::Encerra;
        }
    }
    // The count may have been reduced by the group: a group with one company is chosen without
    // showing the list.
    return count > 1 ? Passo::MostraLista : Passo::Escolhe;
}

std::optional<QString> EscolhaEmpresa::leUltimaEmpresa() const
{
    const QString nome = LeStringIni(caminhos::junta(caminhos::estacao(), QStringLiteral("Login.ini")),
                                     QStringLiteral("BaseDadosUltLogin"), QStringLiteral("Base"));
    // A missing entry becomes "no name", so PosicionaUltimaEmpresa leaves the cursor where it is.
    if (nome.isEmpty())
        return std::nullopt;
    return nome;
}

void EscolhaEmpresa::PosicionaUltimaEmpresa()
{
    // Placing the cursor is only a convenience, so a failure here must not disturb the start.
    try {
        const std::optional<QString> nome = leUltimaEmpresa();
        if (nome && Empresa.Active())
            Empresa.Locate(QStringLiteral("Nome"), *nome);
    } catch (const std::exception&) {
    }
}

void EscolhaEmpresa::LocalizaEmpresa1Click()
{
    const std::optional<QString> nome =
        dialogos().entrada(QStringLiteral("Nome Empresa"), QStringLiteral("Nome"), QString(), false);
    // A cancelled question or a closed list leaves the current row alone.
    if (!nome || !Empresa.Active())
        return;
    Empresa.Locate(QStringLiteral("Nome"), *nome, loBoth);
}

void EscolhaEmpresa::Escolhe()
{
    Contexto& c = contexto();
    if (!grupoDigitado.isEmpty())
        c.GrupoEmpresa = ValorGrupoDigitado(grupoDigitado).value_or(-1);
    // Read by Timer1Timer at the next show; it also covers a list with no companies.
    if (count < 2)
        marcaEmpresaUnica = true;

    // Emptied first because the new list may be shorter: after five companies, a list of three
    // would leave two old entries behind.
    for (EntradaEmpresa& e : c.TabelaEmpresas)
        e = EntradaEmpresa{};
    c.MultiEmpresas = c.ClienteUnico = c.ProdutoUnico = false;

    const bool temLinha = c.EmpresaDbAberta && Empresa.Active() && !Empresa.IsEmpty();
    if (temLinha) {
        c.LojaAtual = int(Empresa[QStringLiteral("Loja")].AsInteger());
        c.NomeEmpresa = Empresa[QStringLiteral("Nome")].AsString().toUpper();
        c.QuantidadeEmpresas = count;
        c.MultiEmpresas = Empresa[QStringLiteral("MultiEmpresas")].AsBoolean();
        c.ClienteUnico = Empresa[QStringLiteral("ClienteUnico")].AsBoolean();
        c.ProdutoUnico = Empresa[QStringLiteral("ProdutoUnico")].AsBoolean();

        // The whole list, read beside the cursor so the user's row stays.
        size_t livre = 0;
        // Reads pages of 64 rows, each continuing from the last row of the one before. With 130
        // companies the pages hold 64, 64 and 2, and the short one ends the loop; with exactly 64,
        // an empty second page ends it.
        std::vector<DataSet::Registro> pagina = Empresa.leLinhas(nullptr, LinhasPorLeitura);
        while (!pagina.empty()) {
            for (const DataSet::Registro& r : pagina) {
                const QString diretorio = Empresa.valorEm(r, QStringLiteral("Diretorio")).toString();
                const int loja = Empresa.valorEm(r, QStringLiteral("Loja")).toInt();
                // Shop 0 is the head office, and its folder is kept apart from the table.
                if (loja == 0)
                    c.DiretorioMatriz = diretorio;
                // Companies beyond the table's size are left out, but the loop goes on so that
                // shop 0 is still found. The shop number is padded to two digits, so 7 becomes
                // "07".
                if (livre < c.TabelaEmpresas.size())
                    c.TabelaEmpresas[livre++] = EntradaEmpresa{QStringLiteral("%1").arg(loja, 2, 10, QLatin1Char('0')),
                                                               diretorio,
                                                               Empresa.valorEm(r, QStringLiteral("Nome")).toString()};
            }
            if (int(pagina.size()) < LinhasPorLeitura)
                break;
            const DataSet::Registro ultimo = pagina.back();
            pagina = Empresa.leLinhas(&ultimo, LinhasPorLeitura);
        }
    }

    if (count > 0 && temLinha) {
        const QString diretorio = Empresa[QStringLiteral("Diretorio")].AsString();
        // A company whose data is not there is named, never created empty
        // (its branch list would be empty and lead nowhere).
        if (!existeBancoDoDiretorio(diretorio))
            throw ErroBanco(QStringLiteral("Os dados da empresa %1 não foram encontrados em %2")
                                .arg(Empresa[QStringLiteral("Nome")].AsString().trimmed(), lugarDoDiretorio(diretorio)));
        // Opened before anything is closed: a company that cannot be
        // opened leaves the program where it was.
        std::unique_ptr<Banco> novo = abreBancoDoDiretorio(diretorio);
        c.DiretorioDados = caminhos::pastaEmpresa(diretorio);
        // The data root in front of the folder is no part of the company's
        // name, so only the company's own directory is looked at.
        c.EmpresaMatriz = diretorio.toUpper().contains(QLatin1String("MATRIZ"));
        // The module's tables and both caches belong to the company being left, so they are
        // released before its database is replaced. From then on the new database is owned
        // elsewhere and must not be reached through novo.
        DMFilial().FechaTabelas();
        LiberaCacheParametros();
        LiberaCachePermissoes();
        defineBancoEmpresa(std::move(novo));
    }
    // Without a chosen row this still applies to a company database opened earlier.
    if (temBancoEmpresa())
        c.CaminhoAlias = bancoEmpresa().local();
}

void EscolhaEmpresa::FormClose()
{
    DMFilial().FechaTabelas();
    if (contexto().EmpresaDbAberta)
        Empresa.Close();
    if (loginLancador()) {
        // The permissions let go of the login database before it is destroyed; the reverse order
        // would leave them with a dangling pointer.
        defineBancoPermissoes(nullptr);
        loginLancador().reset();
    }
}

} // namespace krav
