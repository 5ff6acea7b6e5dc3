/*
 * Derives, checks and upgrades stored passwords. A password is first folded by its `FormaSenha`,
 * then run through PBKDF2 with a random salt, and the result is stored as one text of four parts
 * that carries its own iteration count. Checking parses that text and repeats the derivation, or
 * compares directly when the column still holds an old clear password. `ConverteSenhasEmClaro`
 * replaces those old values table by table.
 */
#include "services/hash_senha.h"

#include "data/banco.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <vector>

namespace krav {

namespace {

const QString Esquema = QStringLiteral("pbkdf2-sha256");
constexpr int IteracoesAtuais = 310000;
// The floor for the count set at run time; a stored hash is still read with any count from 1 up.
constexpr int IteracoesMinimas = 1000;
// A stored count above this is not ours: a row altered to make every login
// compute for minutes is refused at once instead.
constexpr int IteracoesMaximas = 10 * IteracoesAtuais;
constexpr int BytesSal = 16;
constexpr int BytesHash = 32;
// Older installations kept the password itself in a 20-character column.
constexpr int TamanhoSenhaAntiga = 20;

// Shared by the whole process and atomic, so it can be read in one thread while another sets it.
// It affects new hashes and the test for renewal, not the check of stored ones.
std::atomic<int> g_iteracoes{IteracoesAtuais};

// HMAC-SHA256 with the key pads prepared once per derivation.
class Hmac {
public:
    explicit Hmac(QByteArray chave)
    {
        // A key longer than SHA-256's 64-byte block is hashed first, and a shorter one is filled
        // with zeros: 70 bytes become 32 bytes of hash and 32 zeros.
        if (chave.size() > 64)
            chave = QCryptographicHash::hash(chave, QCryptographicHash::Sha256);
        chave.resize(64, '\0');
        interno_.resize(64);
        externo_.resize(64);
        for (int i = 0; i < 64; ++i) {
            interno_[i] = char(chave[i] ^ 0x36);
            externo_[i] = char(chave[i] ^ 0x5c);
        }
    }
    // Hashes the inner pad with the data, then the outer pad with that result. The two hash
    // objects are reused and reset on each call, so one `Hmac` must not be used by two threads at
    // once.
    QByteArray calcula(QByteArrayView dados)
    {
        hi_.reset();
        hi_.addData(interno_);
        hi_.addData(dados);
        const QByteArray meio = hi_.result();
        he_.reset();
        he_.addData(externo_);
        he_.addData(meio);
        return he_.result();
    }

private:
    QByteArray interno_, externo_;
    QCryptographicHash hi_{QCryptographicHash::Sha256};
    QCryptographicHash he_{QCryptographicHash::Sha256};
};

// PBKDF2 (RFC 8018) with one output block: SHA-256 gives the 32 bytes kept.
QByteArray pbkdf2(const QByteArray& senha, const QByteArray& sal, int iteracoes)
{
    Hmac mac(senha);
    // The four bytes are block number 1, high byte first. The explicit length is needed because
    // the text begins with a zero byte and would otherwise be taken as empty.
    QByteArray u = mac.calcula(sal + QByteArray("\0\0\0\1", 4));
    QByteArray t = u;
    // The first round is already done above, so the loop starts at 1: a count of 1000 runs it 999
    // times.
    for (int i = 1; i < iteracoes; ++i) {
        u = mac.calcula(u);
        for (int j = 0; j < BytesHash; ++j)
            t[j] = char(t[j] ^ u[j]);
    }
    return t;
}

// Goes through all bytes of the longer value without stopping at the first difference, so the time
// does not tell where they differ. Unequal lengths already set bits at the start: 8 against 5
// gives 13, and the result is false.
bool iguaisTempoConstante(const QByteArray& a, const QByteArray& b)
{
    const qsizetype n = std::max(a.size(), b.size());
    unsigned diferenca = unsigned(a.size() ^ b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? uchar(a[i]) : 0;
        const unsigned char y = i < b.size() ? uchar(b[i]) : 0;
        diferenca |= unsigned(x ^ y);
    }
    return diferenca == 0;
}

// Valid only after `leHash` returned true; the count may already be filled when a later part is
// refused.
struct HashLido {
    int iteracoes = 0;
    QByteArray sal;
    QByteArray hash;
};

bool leHash(const QString& texto, HashLido& h)
{
    // Scheme, iterations, salt and hash, in that order. Base64 has no '$', so a well-formed text
    // splits into exactly four parts.
    const QStringList partes = texto.split(QLatin1Char('$'));
    if (partes.size() != 4 || partes[0] != Esquema)
        return false;
    bool ok = false;
    h.iteracoes = partes[1].toInt(&ok);
    if (!ok || h.iteracoes < 1 || h.iteracoes > IteracoesMaximas)
        return false;
    const auto sal = QByteArray::fromBase64Encoding(partes[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto hash = QByteArray::fromBase64Encoding(partes[3].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // The salt may have any length but zero, while the hash must have the 32 bytes that `pbkdf2`
    // returns.
    if (!sal || !hash || sal.decoded.isEmpty() || hash.decoded.size() != BytesHash)
        return false;
    h.sal = sal.decoded;
    h.hash = hash.decoded;
    return true;
}

// A damaged hash is never taken for a clear password, whatever its length.
bool senhaEmClaro(const QString& armazenada)
{
    // A longer text that does not parse as a hash is neither form, and `ConfereSenha` refuses it.
    return armazenada.size() <= TamanhoSenhaAntiga && !armazenada.startsWith(Esquema + QLatin1Char('$'));
}

} // namespace

// Hashing and checking both pass through here, so a change to a rule would stop existing hashes
// from matching. For " ab1 ", `Operacao` compares "AB1", `Usuario` compares " AB1 " with its
// blanks, and `Exata` leaves the text alone.
QString TextoComparado(const QString& texto, FormaSenha forma)
{
    switch (forma) {
    case FormaSenha::Operacao: return texto.trimmed().toUpper();
    case FormaSenha::Exata: return texto;
    case FormaSenha::Usuario: break;
    }
    return texto.toUpper();
}

// The new salt makes two hashes of the same password differ, so a stored value can be tested only
// with `ConfereSenha`, not by comparing texts.
QString HashSenha(const QString& texto, FormaSenha forma)
{
    QByteArray sal(BytesSal, '\0');
    QRandomGenerator::system()->generate(sal.begin(), sal.end());
    const int iteracoes = IteracoesHashSenha();
    const QByteArray hash = pbkdf2(TextoComparado(texto, forma).toUtf8(), sal, iteracoes);
    return Esquema + QLatin1Char('$') + QString::number(iteracoes) + QLatin1Char('$')
        + QString::fromLatin1(sal.toBase64()) + QLatin1Char('$') + QString::fromLatin1(hash.toBase64());
}

bool EhHashSenha(const QString& armazenada)
{
    HashLido h;
    return leHash(armazenada, h);
}

bool ConfereSenha(const QString& armazenada, const QString& digitada, FormaSenha forma)
{
    const QByteArray texto = TextoComparado(digitada, forma).toUtf8();
    HashLido h;
    // Uses the count and salt stored with the hash, so hashes made under another setting still
    // match.
    if (leHash(armazenada, h))
        return iguaisTempoConstante(pbkdf2(texto, h.sal, h.iteracoes), h.hash);
    if (senhaEmClaro(armazenada))
        return iguaisTempoConstante(TextoComparado(armazenada, forma).toUtf8(), texto);
    return false;
}

bool SenhaPrecisaNovoHash(const QString& armazenada)
{
    HashLido h;
    // Only a lower count asks for renewal; a hash with a higher one is kept.
    if (leHash(armazenada, h))
        return h.iteracoes < IteracoesHashSenha();
    return senhaEmClaro(armazenada);
}

int IteracoesHashSenha() { return g_iteracoes.load(); }

// A value below the floor is raised to it: 200 becomes 1000.
void defineIteracoesHashSenha(int iteracoes) { g_iteracoes.store(std::max(iteracoes, IteracoesMinimas)); }

namespace {
// A table made by an older layout may lack the password column.
bool temColuna(Banco& banco, const QString& tabela, const QString& coluna)
{
    try {
        // The condition is never true, so no row is read; the statement serves only to fail when
        // the column is missing.
        banco.executa(QStringLiteral("SELECT %1 FROM %2 WHERE 1 = 0").arg(coluna, tabela));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
} // namespace

int ConverteSenhasEmClaro(Banco& banco)
{
    struct Conversao {
        const char* tabela;
        const char* coluna;
        QStringList chave;
        FormaSenha forma;
    };
    const std::vector<Conversao> conversoes{
        {"Usuarios", "Senha", {QStringLiteral("Codigo")}, FormaSenha::Usuario},
        {"Acesso", "CONTEUDO", {QStringLiteral("FILIAL"), QStringLiteral("CODIGO")}, FormaSenha::Operacao},
        {"Vendedor", "Senha", {QStringLiteral("Filial"), QStringLiteral("Cod_Vende")}, FormaSenha::Exata},
    };
    int convertidas = 0;
    for (const Conversao& c : conversoes) {
        const QString tabela = QString::fromLatin1(c.tabela);
        const QString coluna = QString::fromLatin1(c.coluna);
        if (!banco.existeTabela(tabela) || !temColuna(banco, tabela, coluna))
            continue;
        // Only values that cannot be a hash: the walk reads the few old
        // rows, not the table.
        QSqlQuery q = banco.executa(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %2 IS NOT NULL AND %2 <> '' "
                                                   "AND %2 NOT LIKE ?")
                                        .arg(c.chave.join(QStringLiteral(", ")), coluna, tabela),
                                    {Esquema + QStringLiteral("$%")});
        // The rows are collected first and updated afterwards, so the table is not changed while
        // the query is still walking it.
        std::vector<std::pair<QVariantList, QString>> antigas;
        while (q.next()) {
            QVariantList chave;
            for (int i = 0; i < c.chave.size(); ++i)
                chave << q.value(i);
            const QString valor = q.value(c.chave.size()).toString();
            // A value that folds to nothing is left as it is, such as one of only blanks under
            // `Operacao`.
            if (senhaEmClaro(valor) && !TextoComparado(valor, c.forma).isEmpty())
                antigas.emplace_back(chave, valor);
        }
        // The conditions follow the order in which the key values were read, since the update
        // binds the new hash first and then the key.
        QStringList condicoes;
        for (const QString& k : c.chave)
            condicoes << k + QStringLiteral(" = ?");
        const QString update = QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3")
                                   .arg(tabela, coluna, condicoes.join(QStringLiteral(" AND ")));
        for (const auto& [chave, valor] : antigas) {
            // Each row costs a full derivation. If an update throws, the rows not yet converted
            // are found again by the next run, because the query passes over values that already
            // start with the scheme.
            banco.executa(update, QVariantList{HashSenha(valor, c.forma)} + chave);
            ++convertidas;
        }
    }
    return convertidas;
}

} // namespace krav
