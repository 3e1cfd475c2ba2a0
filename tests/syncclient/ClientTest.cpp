#include "SyncRig.h"

#include "Sync/SyncCrypto.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace syncing;
using synctest::problemOf;
using synctest::SyncRig;

namespace {

// Any other exception passes through and fails the test by itself. If nothing is thrown, the
// failure is recorded first; the value returned then only satisfies the signature, so a case that
// expects unreadable still fails.
template <typename F> SyncBlobProblem blobProblemOf(F&& f) {
    try {
        f();
    } catch (const SyncBlobProblem& problem) {
        return problem;
    }
    ADD_FAILURE() << "no blob problem";
    return SyncBlobProblem::Kind::unreadable;
}

// Builds a live record with the single field notes, enough to follow one value and its stamp
// through sealing, conflict and merge.
LWWRecord record(const QString& collection, const QString& uuid, const QString& notes, const QString& stamp) {
    LWWRecord r;
    r.collection = collection;
    r.uuid = uuid;
    r.schema = 1;
    r.set(QStringLiteral("notes"), JSONValue::fromString(notes), stamp);
    return r;
}

// Builds the argument of the peer's push command, with each field as a pair of value and stamp.
// base is the sequence number the edit builds on, 0 for a record that is new; tamper has the peer
// send a changed envelope.
QString fieldsArg(const QString& collection, const QString& uuid, const QString& notes, const QString& stamp,
                  qint64 base = 0, bool tamper = false) {
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"collection", collection},
                                                       {"uuid", uuid},
                                                       {"fields", QJsonObject{{"notes", QJsonArray{notes, stamp}}}},
                                                       {"base", base},
                                                       {"tamper", tamper}})
                                 .toJson(QJsonDocument::Compact));
}

// Matches by prefix, so "/sync/slots/" also counts "/sync/slots/s1/redeem". The count runs over
// the whole log it is given; a test that wants a difference has to take a count beforehand.
int requestsTo(const QJsonArray& log, const QString& method, const QString& prefix) {
    int count = 0;
    for (const QJsonValue& entry : log)
        if (entry["method"].toString() == method && entry["path"].toString().startsWith(prefix)) ++count;
    return count;
}

const QString uuidA = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");
// The three stamps rise in their last leading digit (0, 1, 2), which decides before the suffix is
// reached. stamp3 is therefore the newest although it shares its suffix with stamp1.
const QString stamp1 = QStringLiteral("1700000000000-0000-aaaaaa");
const QString stamp2 = QStringLiteral("1700000000001-0000-bbbbbb");
const QString stamp3 = QStringLiteral("1700000000002-0000-aaaaaa");

class ClientTest : public ::testing::Test {
protected:
    // A fatal failure here makes googletest skip the test body, so no test runs against a rig that
    // did not start.
    void SetUp() override { ASSERT_TRUE(rig.ok()) << rig.error().toStdString(); }
    SyncRig rig;
};

} // namespace

TEST_F(ClientTest, FrameMapsAnswersAndSignsOverTheRealBody) {
    auto a = rig.device();
    // Signed without a device id: nothing is sent.
    EXPECT_EQ(problemOf([&] { a.client->call("GET", "/sync/devices", std::nullopt, true); }), SyncProblem::noKeys());
    EXPECT_EQ(rig.log().size(), 0);
    // The first device of an account is active at once. Those that join later are pending until a
    // device with keys approves them or they bring an emergency code.
    ASSERT_EQ(a.client->join("linux"), SyncClient::JoinState::active);

    struct Case {
        int status;
        QJsonObject body;
        QString path;
        SyncProblem expected;
    };
    // Status and error text decide together: unknown_device means pending with 401 but stays a
    // plain server problem with 403. An answer without an error text keeps its status and gets an
    // empty text.
    const Case cases[] = {
        {429, {{"error", "slow_down"}}, "/sync/devices", SyncProblem::slowDown()},
        {401, {{"error", "unknown_device"}}, "/sync/devices", SyncProblem::pending()},
        {403, {{"error", "unknown_device"}}, "/sync/devices", SyncProblem::server(403, "unknown_device")},
        {401, {{"error", "bad_signature"}}, "/sync/devices", SyncProblem::server(401, "bad_signature")},
        {401, {{"error", "bad_nonce"}}, "/sync/slots/s1/redeem", SyncProblem::badCode()},
        {500, {}, "/sync/devices", SyncProblem::server(500, "")},
    };
    // Paths with "slots" are sent as an unsigned POST with an empty object, the others as a signed
    // GET without a body. The planted answer has to name the same method and path as the call
    // after it.
    for (const Case& c : cases) {
        rig.fail(c.path.contains("slots") ? "POST" : "GET", c.path, c.status, c.body);
        EXPECT_EQ(problemOf([&] {
                      a.client->call(c.path.contains("slots") ? "POST" : "GET", c.path,
                                     c.path.contains("slots") ? std::optional<QJsonObject>(QJsonObject{}) : std::nullopt,
                                     !c.path.contains("slots"));
                  }),
                  c.expected)
            << c.path.toStdString() << " " << c.status;
    }
    // A 2xx answer that is an array reads as an empty object.
    rig.fail("GET", "/sync/devices", 200, {});
    EXPECT_TRUE(a.client->call("GET", "/sync/devices", std::nullopt, true).isEmpty());
    // The stand-in checks every signature: a signed request with a body goes through.
    EXPECT_NO_THROW(a.client->setName(QStringLiteral("Arbeitsrechner")));
    const QJsonArray log = rig.log();
    // The last request is the one from setName. It carries the device id in a header, and the new
    // name must not be readable in its body.
    const QJsonObject last = log.last().toObject();
    EXPECT_EQ(last["path"].toString(), "/sync/devices/self");
    EXPECT_EQ(last["headers"]["x-device"].toString(), *a.client->deviceId());
    EXPECT_FALSE(last["body"].toString().contains("Arbeitsrechner"));
    // A service that cannot be reached.
    auto offline = std::make_shared<SyncClient>([] { return std::optional<QString>(SyncRig::token("acct")); },
                                                [] { return zenthaccess::DeviceIdentity::generate(); },
                                                std::make_shared<MemorySyncSecretStore>(), QUrl("http://127.0.0.1:1"),
                                                SyncClient::blockingSend(rig.transport().sender(), &rig.transport()),
                                                "n", "s");
    // This client never joined, yet the call gets as far as the network, because listing slots
    // needs no device id. A signed call would have ended with noKeys, as at the start of this
    // test.
    EXPECT_EQ(problemOf([&] { offline->slotList(); }).kind(), SyncProblem::Kind::unreachable);
}

TEST_F(ClientTest, WaitingDeviceIsApprovedWithAllEpochsAndShowsTheSameCode) {
    auto a = rig.device();
    ASSERT_EQ(a.client->join("linux"), SyncClient::JoinState::active);
    EXPECT_EQ(a.client->current()->epoch, 1);
    // Rotating before the peer joins gives the approval two epochs to hand over. With one epoch
    // the test could not tell "all keys" from "the current key".
    a.client->rotate(); // epochs 1 and 2
    const QJsonObject joined = rig.peer("p", "join");
    EXPECT_EQ(joined["state"].toString(), "pending");

    QList<SyncDevice> list = a.client->devices();
    // The size is asserted because the entries are used by index from here on: the own device
    // first, then the others as they joined.
    ASSERT_EQ(list.size(), 2);
    const SyncDevice waiting = list[1];
    EXPECT_EQ(waiting.state, "pending");
    EXPECT_FALSE(waiting.certified);
    EXPECT_TRUE(list[0].certified);
    // Approved with the join code the waiting device shows, as the user typed it.
    a.client->approve(waiting, joined["code"].toString().toLower());
    EXPECT_EQ(rig.peer("p", "keys")["epochs"].toArray(), (QJsonArray{1, 2}));
    // The name the peer sets must come out readable here, umlaut included, so both sides have to
    // seal and open it the same way.
    rig.peer("p", "name", "Python-Gerät");
    list = a.client->devices();
    EXPECT_TRUE(list[1].certified);
    EXPECT_EQ(list[1].name, QString("Python-Gerät"));

    // A second C++ device waits, is approved by the peer, and holds the same keys.
    auto b = rig.device();
    EXPECT_EQ(b.client->join("linux"), SyncClient::JoinState::pending);
    // Before the approval, loading keys reports pending; it does not return as if there were
    // simply no keys.
    EXPECT_EQ(problemOf([&] { b.client->loadKeys(); }), SyncProblem::pending());
    const QJsonArray approved = rig.peer("p", "approve", b.client->ownCode())["approved"].toArray();
    ASSERT_EQ(approved.size(), 1);
    EXPECT_EQ(b.client->loadKeys(), 2);
    // The maps are compared as a whole, so epochs, keys and id keys must all agree, although the
    // peer and not A handed them to B.
    EXPECT_EQ(b.client->spaceKeys(), a.client->spaceKeys());
}

TEST_F(ClientTest, RecordsReachThePeerSealedAndComeBackMerged) {
    auto a = rig.device();
    a.client->join("linux");
    a.client->approve(a.client->devices()[1], rig.peer("p", "join")["code"].toString());
    // The peer fetches its keys after the approval and before the commands below, which have it
    // seal and open records.
    rig.peer("p", "keys");

    const QString marker = QStringLiteral("Klartext-Marke-4711");
    const QString rid = a.client->rid("meeting", uuidA);
    // The peer gets the uuid in lower case, the client in upper case. Both must reach the same id,
    // or one record would exist twice at the service.
    EXPECT_EQ(rid, rig.peer("p", "rid", "[\"meeting\",\"" + uuidA.toLower() + "\"]")["rid"].toString());
    SyncChannel::PushAnswer pushed = a.client->push({{rid, record("meeting", uuidA, marker, stamp1)}});
    EXPECT_EQ(pushed.accepted, QSet<QString>{rid});
    const QJsonArray seen = rig.peer("p", "pull")["records"].toArray();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0]["record"]["notes"]["v"].toString(), marker);

    // The peer edits with the newer stamp; our stale push conflicts and merges with its version.
    const QJsonObject edit = rig.peer("p", "push", fieldsArg("meeting", uuidA, "vom Peer", stamp2, a.client->seqs()[rid]));
    ASSERT_TRUE(edit.contains("results")) << QJsonDocument(edit).toJson().toStdString();
    LWWRecord mine = record("meeting", uuidA, "alt", stamp1);
    mine.set("title", JSONValue::fromString(QStringLiteral("Titel von hier")), stamp3);
    // The merge goes by field: notes keeps the peer's value, since stamp2 is newer than stamp1,
    // and title exists only here, so it stays. The id is accepted as well as changed, because the
    // merged version goes back to the service; the peer's next pull shows the title.
    pushed = a.client->push({{rid, mine}});
    ASSERT_EQ(pushed.changes.size(), 1u);
    EXPECT_EQ(pushed.changes[0].record.fields.at("notes").v, JSONValue::fromString(QStringLiteral("vom Peer")));
    EXPECT_EQ(pushed.changes[0].record.fields.at("title").v, JSONValue::fromString(QStringLiteral("Titel von hier")));
    EXPECT_TRUE(pushed.accepted.contains(rid));
    const QJsonArray again = rig.peer("p", "pull")["records"].toArray();
    EXPECT_EQ(again.last()["record"]["title"]["v"].toString(), "Titel von hier");

    // A pull gives the peer's records; the cursor moves only when the engine commits.
    rig.peer("p", "push", fieldsArg("meeting", "11111111-2222-3333-4444-555555555555", "zweites", stamp2));
    // Read before the pull, so the checks can tell a pull, which leaves the cursor alone, from
    // commitPull, which moves it. If a pull moved it, changes lost before they were stored would
    // not come again.
    const qint64 before = a.client->head();
    SyncChannel::PullAnswer pulled = a.client->pull();
    ASSERT_EQ(pulled.changes.size(), 1u); // our own pushes only give their numbers
    EXPECT_EQ(pulled.changes[0].record.fields.at("notes").v, JSONValue::fromString(QStringLiteral("zweites")));
    EXPECT_EQ(a.client->head(), before);
    a.client->commitPull(pulled.position);
    EXPECT_GT(a.client->head(), before);
    EXPECT_TRUE(a.client->pull().changes.empty());

    // Nothing readable ever reached the service.
    for (const QJsonValue& entry : rig.log())
        EXPECT_FALSE(entry["body"].toString().contains(marker)) << entry["path"].toString().toStdString();
}

TEST_F(ClientTest, PullReloadsKeysForANewEpochAndReportsTamperedRecords) {
    auto a = rig.device();
    a.client->join("linux");
    auto b = rig.device();
    b.client->join("linux");
    a.client->approve(a.client->devices()[1], b.client->ownCode());
    b.client->loadKeys();
    // Joining third puts the peer at index 2 of the list, after A and B, so it has to have joined
    // before that list is read.
    const QString peerCode = rig.peer("p", "join")["code"].toString();
    a.client->approve(a.client->devices()[2], peerCode);
    rig.peer("p", "keys");

    // A rotates; B holds only epoch 1 when A's record of epoch 2 arrives.
    a.client->rotate();
    const QString rid = a.client->rid("meeting", uuidA);
    a.client->push({{rid, record("meeting", uuidA, "nach der Drehung", stamp1)}});
    // The peer sends one record whose envelope was changed on the way.
    const QString tamperedRid =
        rig.peer("p", "push", fieldsArg("meeting", "AAAAAAAA-2222-3333-4444-555555555555", "x", stamp2, 0, true))["rid"]
            .toString();
    // Two records arrive. The one of epoch 2 makes B fetch the new key and then opens; the changed
    // one does not open and must not stop the pull or show up among the changes.
    const SyncChannel::PullAnswer pulled = b.client->pull();
    ASSERT_EQ(pulled.changes.size(), 1u);
    EXPECT_EQ(pulled.changes[0].rid, rid);
    EXPECT_EQ(b.client->current()->epoch, 2);
    // The id of the changed record is kept aside, so the caller can learn which one failed.
    EXPECT_EQ(b.client->takeRejected(), QStringList{tamperedRid});
}

TEST_F(ClientTest, PagingWithoutProgressEndsAndBigPushesGoInBatches) {
    auto a = rig.device();
    a.client->join("linux");
    std::map<QString, LWWRecord> many;
    for (int i = 0; i < 450; ++i) {
        // Pads the number to twelve digits: 7 becomes 000000000007, which keeps each uuid well
        // formed and different.
        const QString uuid = QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
        many[a.client->rid("segment", uuid)] = record("segment", uuid, QString::number(i), stamp1);
    }
    EXPECT_EQ(a.client->push(many).accepted.size(), 450);
    // Three requests for 450 records fit full batches of 150 to 224. A change of the batch size
    // outside that range has to change this number too.
    EXPECT_EQ(requestsTo(rig.log(), "POST", "/sync/push"), 3);

    // An empty page that still promises more. A client that trusted the flag alone would ask for
    // ever, so it has to stop when a page brings no progress.
    rig.fail("GET", "/sync/pull", 200, {{"changes", QJsonArray{}}, {"more", true}}, 1);
    const SyncChannel::PullAnswer stuck = a.client->pull();
    EXPECT_TRUE(stuck.changes.empty());
    // No pull was made earlier in this test, so the count over the whole log is exactly the one
    // request.
    EXPECT_EQ(requestsTo(rig.log(), "GET", "/sync/pull"), 1);
}

TEST_F(ClientTest, EmergencyCodeLetsTheNextDeviceInWithoutApproval) {
    auto a = rig.device();
    a.client->join("linux");
    a.client->rotate();
    EXPECT_FALSE(a.client->hasEmergencyCode());
    // Making a code starts a new epoch, so that a code made before opens nothing from now on.
    const QString code = a.client->newEmergencyCode();
    EXPECT_TRUE(a.client->hasEmergencyCode());
    // Epoch 1 comes from joining, 2 from the rotation above and 3 from making the code.
    EXPECT_EQ(a.client->current()->epoch, 3);

    // The Python peer redeems it: keys of every epoch; the nonce works only once.
    const QJsonObject redeemed = rig.peer("p", "redeem", code);
    EXPECT_EQ(redeemed["epochs"].toArray(), (QJsonArray{1, 2, 3}));
    EXPECT_EQ(redeemed["replayed"]["error"].toString(), "bad_nonce");

    // A C++ device types it in lower case with spaces.
    auto c = rig.device();
    // The code has to open with other case and with blanks for the hyphens. This form of join ends
    // with the keys in hand, without a pending state in between.
    c.client->join(code.toLower().replace('-', ' '), "linux");
    EXPECT_EQ(c.client->spaceKeys(), a.client->spaceKeys());
    EXPECT_TRUE(c.client->isReady());
    // Its own copy of the keys was stored at the service: a later load finds them.
    EXPECT_EQ(c.client->loadKeys(), 3);

    // A wrong code ends before any challenge.
    auto d = rig.device();
    // The redemptions above have already called this path, so the count is taken now and must be
    // the same after both wrong codes.
    const int challenges = requestsTo(rig.log(), "POST", "/sync/slots/");
    // The first code is well formed but belongs to no slot, the second is not a code at all. Both
    // end as badCode, so the user sees one and the same message.
    EXPECT_EQ(problemOf([&] { d.client->join(SyncCrypto::newRecoveryCode(SyncCrypto::random(16)), "linux"); }),
              SyncProblem::badCode());
    EXPECT_EQ(problemOf([&] { d.client->join("kein Code", "linux"); }), SyncProblem::badCode());
    EXPECT_EQ(requestsTo(rig.log(), "POST", "/sync/slots/"), challenges);
}

TEST_F(ClientTest, RemovalRotatesAndForgetsItself) {
    auto a = rig.device();
    a.client->join("linux");
    auto b = rig.device();
    b.client->join("linux");
    a.client->approve(a.client->devices()[1], b.client->ownCode());
    b.client->loadKeys();
    a.client->remove(*b.client->deviceId());
    // Removing another device goes from epoch 1 to 2, so what is sealed afterwards uses a key the
    // removed device was never given.
    EXPECT_EQ(a.client->current()->epoch, 2);
    // The id key stays the same across epochs. With a new one, the ids of existing records would
    // change and their earlier versions would no longer be found.
    EXPECT_EQ(a.client->current()->idKey, a.client->spaceKeys().at(1).idKey);
    // The removed device is refused from now on.
    EXPECT_EQ(problemOf([&] { b.client->pull(); }), SyncProblem::pending());

    // Removing the own device clears the device id, the keys and the cursor from the store. The
    // box key stays.
    a.client->remove(*a.client->deviceId());
    EXPECT_FALSE(a.client->deviceId());
    EXPECT_TRUE(a.client->spaceKeys().empty());
    EXPECT_TRUE(a.secrets->values().contains("sync.box"));
    for (const QString& name : a.secrets->values().keys())
        EXPECT_FALSE(name.startsWith("sync.head.") || name.startsWith("sync.keys.")) << name.toStdString();
}

TEST_F(ClientTest, KeysAreNeverReplacedWhenTheStoreCannotAnswerOrTheServiceOffersOthers) {
    auto a = rig.device();
    a.client->join("linux");
    const auto held = a.client->spaceKeys();
    const QString box = a.secrets->values().value("sync.box");
    // A store that fails must not look like an empty one. If the client took it for empty it would
    // make a new box key, and keys wrapped for the old one could no longer be opened.
    a.secrets->setFailing(true);
    EXPECT_EQ(problemOf([&] { a.client->loadKeys(); }), SyncProblem::secretStore());
    EXPECT_EQ(problemOf([&] { a.client->boxKey(); }), SyncProblem::secretStore());
    a.secrets->setFailing(false);
    // Compared with the copy taken before the failure: the stored box key is still the same one.
    EXPECT_EQ(a.secrets->values().value("sync.box"), box);
    EXPECT_EQ(a.client->spaceKeys(), held);

    // The service hands out another key for epoch 1 and a key of epoch 2 with another id key.
    const QByteArray boxPub = SyncCrypto::boxPublicKey(a.client->boxKey());
    // Wrapping needs only the public box key, so both forged keys open without error. What gives
    // them away is the comparison with the keys already held: epoch 1 has another key, and epoch 2
    // does not carry the known id key.
    const QString forged1 = SyncCrypto::wrap({1, SyncCrypto::random(32), SyncCrypto::random(32)}, boxPub);
    const QString forged2 = SyncCrypto::wrap({2, SyncCrypto::random(32), SyncCrypto::random(32)}, boxPub);
    rig.fail("GET", "/sync/keys", 200,
             {{"keys", QJsonArray{QJsonObject{{"wrapped", forged1}}, QJsonObject{{"wrapped", forged2}}}}});
    // The answer stays at epoch 1 and the held keys are untouched: a refused key is left out, it
    // does not replace anything.
    EXPECT_EQ(a.client->loadKeys(), 1);
    EXPECT_EQ(a.client->spaceKeys(), held);
}

TEST_F(ClientTest, BlobsTravelSealedOverHttpsAndRefusalsBecomeBlobProblems) {
    auto a = rig.device();
    a.client->join("linux");
    a.client->approve(a.client->devices()[1], rig.peer("p", "join")["code"].toString());
    rig.peer("p", "keys");

    const QString attachment = QStringLiteral("5E0E2A0B-6F2B-4C43-9C55-2B0C7C3C5E10");
    const QByteArray bytes = "Anhang mit Klartext-Marke-4711";
    const QString blobId = a.client->blobId(attachment);
    // The result is the size as sealed, not as given: 30 bytes here plus the fixed overhead.
    EXPECT_EQ(a.client->uploadBlob(bytes, blobId, a.client->blobGroup(uuidA)),
              bytes.size() + SyncClient::signedBlobOverhead);
    // The peer answers in hex, so the comparison is by byte and does not depend on a text
    // encoding.
    EXPECT_EQ(rig.peer("p", "blob", attachment)["plain"].toString(), bytes.toHex());
    EXPECT_EQ(a.client->downloadBlob(blobId), bytes);
    for (const QJsonValue& entry : rig.log())
        EXPECT_FALSE(entry["body"].toString().contains("Klartext")) << entry["path"].toString().toStdString();

    struct Case {
        int status;
        QString error;
        SyncBlobProblem expected;
    };
    // With 413 and 409 the error text picks the kind, and an unknown text falls back to the plain
    // server problem with both parts kept. With 507 the status alone is enough, whatever the text
    // says.
    const Case cases[] = {
        {413, "blob_too_large", SyncBlobProblem::Kind::tooLarge},
        {413, "group_too_large", SyncBlobProblem::Kind::meetingFull},
        {413, "other", SyncProblem::server(413, "other")},
        {507, "whatever", SyncBlobProblem::Kind::quotaExceeded},
        {409, "not_uploaded", SyncBlobProblem::Kind::missing},
        {409, "busy", SyncProblem::server(409, "busy")},
    };
    for (const Case& c : cases) {
        rig.fail("POST", "/sync/blobs/", c.status, {{"error", c.error}});
        EXPECT_EQ(blobProblemOf([&] { a.client->uploadBlob("x", blobId); }), c.expected) << c.error.toStdString();
    }
    // A transfer URL that is not https: nothing is sent.
    rig.fail("POST", "/sync/blobs/", 200, {{"url", "http://127.0.0.1:1/blob"}});
    // Status 0 marks a problem the client found itself; the service had answered with 200.
    EXPECT_EQ(blobProblemOf([&] { a.client->uploadBlob("x", blobId); }),
              SyncBlobProblem(SyncProblem::server(0, "no_url")));
    // A download cut in half, or with bytes added, does not open.
    rig.fail("BLOB", "", 0, {{"cut", true}});
    // Both changes to the length, shorter here and longer below, must end as unreadable and never
    // as partial content.
    EXPECT_EQ(blobProblemOf([&] { a.client->downloadBlob(blobId); }), SyncBlobProblem(SyncBlobProblem::Kind::unreadable));
    rig.fail("BLOB", "", 0, {{"extra", "xx"}});
    EXPECT_EQ(blobProblemOf([&] { a.client->downloadBlob(blobId); }), SyncBlobProblem(SyncBlobProblem::Kind::unreadable));
    a.client->deleteBlob(blobId);
    // A blob that was deleted reads as missing, which keeps it apart from one that is there but
    // does not open.
    EXPECT_EQ(blobProblemOf([&] { a.client->downloadBlob(blobId); }), SyncBlobProblem(SyncBlobProblem::Kind::missing));
}

// The sequence map lives in a 0600 file of the data folder, not in the Secret Service; a map an
// older version kept there moves into the file once, and a file of an earlier membership of this
// device reads as empty.
TEST_F(ClientTest, SequenceMapLivesInAFileAndMovesThereOnce) {
    testsupport::TempDir dir;
    // The account is named so that the later clients of this test can be made for the same one,
    // with the same secrets and identity.
    auto a = rig.device(QStringLiteral("acct"));
    ASSERT_EQ(a.client->join("linux"), SyncClient::JoinState::active);
    const QString rid = a.client->rid("meeting", uuidA);
    // No folder is set yet, so the sequence numbers of this push land in the secret store. That is
    // the state the move starts from.
    a.client->push({{rid, record("meeting", uuidA, "alt", stamp1)}});
    const std::map<QString, qint64> before = a.client->seqs();
    ASSERT_EQ(before.count(rid), 1u);
    ASSERT_TRUE(a.secrets->values().contains(a.client->account("seqs")));

    // The next launch with a data folder: the map moves, the item goes.
    auto b = rig.client(QStringLiteral("acct"), a.secrets, a.identity);
    b->setSequenceFolder(dir.path() + QStringLiteral("/kelto"));
    EXPECT_EQ(b->seqs(), before);
    const QString file = b->sequenceFile();
    EXPECT_TRUE(QFile::exists(file));
    // Qt's permission flags use one hex digit for each class, hence the hex mask. It keeps user,
    // group and others and drops the separate owner digit, which would otherwise spoil the
    // comparison.
    EXPECT_EQ(QFile::permissions(file) & 0x0777, QFile::ReadUser | QFile::WriteUser) << "0600";
    EXPECT_FALSE(a.secrets->values().contains(a.client->account("seqs")));

    // Pushes and pulls write the file only; what stays in the secret store are keys and ids.
    b->push({{rid, record("meeting", uuidA, "neu", stamp3)}});
    const auto pulled = b->pull();
    b->commitPull(pulled.position);
    // The second push got a higher number than the first, and the map that is now kept in the file
    // has followed it.
    EXPECT_GT(b->seqs().at(rid), before.at(rid));
    for (const QString& name : a.secrets->values().keys())
        EXPECT_FALSE(name.contains("seqs")) << name.toStdString();
    EXPECT_EQ(QDir(dir.path() + "/kelto").entryList(QDir::Files), QStringList({QFileInfo(file).fileName()}))
        << "no temporary file left behind";
    auto again = rig.client(QStringLiteral("acct"), a.secrets, a.identity);
    again->setSequenceFolder(dir.path() + QStringLiteral("/kelto"));
    // A third client has nothing but the file to read the numbers from, so this shows they were
    // written and not just held in memory by b.
    EXPECT_EQ(again->seqs(), b->seqs());

    // A new membership (sync off and on) does not take the old numbers as its bases.
    again->remove(*again->deviceId());
    again->forgetLocally();
    ASSERT_EQ(again->join("linux"), SyncClient::JoinState::active);
    EXPECT_TRUE(again->seqs().empty());
    again->forgetSequences();
    EXPECT_FALSE(QFile::exists(file));
}
