/*
 * Simulates a billing service whose replies are JSON text delivered on the service thread.
 * Connect, the queries, Buy and Consume all go through Respond, which records the request, takes a
 * planned failure and later either answers with an error or runs the command's own function to
 * build the reply. Connect must come first, or the other commands are answered as disconnected.
 * Disconnect and CompleteOutsideTheGame bypass Respond and report to the listener set by Listen.
 * One mutex guards products, purchases, planned failures and the connection flag.
 */
#include "platform/sim/SimulatedStore.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "engine/Engine.h"

namespace redoubt::sim {
namespace {

using nlohmann::json;

json Reply(const std::string& cmd, int code, const std::string& msg) { return json{{"cmd", cmd}, {"code", code}, {"msg", msg}}; }

json PurchaseJson(const StorePurchase& p) {
  // The amount goes out twice, as text in "price" and as the JSON value itself in "amount".
  return json{{"productId", p.productId},   {"orderId", p.orderId},           {"purchaseToken", p.token},
              {"purchaseTime", p.purchaseTime}, {"price", json(p.price.amount).dump()}, {"amount", p.price.amount},
              {"currency", p.price.currency}, {"quantity", 1}};
}

std::string Hex(uint64_t a, uint64_t b) {
  // Two 64-bit numbers at 16 digits each, padded with zeros, and the terminator: 32 + 1.
  char text[33];
  std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(a), static_cast<unsigned long long>(b));
  return text;
}

std::optional<std::pair<int, const char*>> FailureReply(StoreFailure failure) {
  switch (failure) {
    case StoreFailure::UserCancel: return std::pair{kStoreUserCanceled, "User canceled"};
    case StoreFailure::NetworkError: return std::pair{kStoreNetworkError, "Network error"};
    case StoreFailure::ItemUnavailable: return std::pair{kStoreItemUnavailable, "Item unavailable"};
    // Has no code of its own: nullopt tells Respond to build the normal reply and then cut it
    // short.
    case StoreFailure::Malformed: return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

SimulatedStore& SimulatedStore::Current() { return engine::PerEngine<SimulatedStore>(); }

void SimulatedStore::Listen(Answer updates) {
  std::lock_guard lock(mutex_);
  // Keeps one listener; a second call replaces the first.
  updates_ = std::move(updates);
}

void SimulatedStore::Connect(Answer answer) {
  // The first argument is the key for planned failures and the "cmd" of error replies; the second
  // is the text kept in the request log.
  Respond("ConnectBilling", "ConnectBilling", std::move(answer), [this] {
    std::lock_guard lock(mutex_);
    connected_ = true;
    return Reply("ConnectBilling", kStoreOk, "").dump();
  });
}

void SimulatedStore::QuerySkuDetails(const std::string& type, const std::vector<std::string>& skus, Answer answer) {
  Respond("QuerySkuDetails", "QuerySkuDetails " + type, std::move(answer), [this, type, skus] {
    json reply = Reply("QuerySkuDetails", kStoreOk, "");
    reply["list"] = json::array();
    std::lock_guard lock(mutex_);
    for (const auto& sku : skus) {
      const Product product = ProductOf(sku);
      // A sku of the other type is left out of the list and the reply code stays OK, so the caller
      // sees a shorter list, not an error.
      if (product.type != type) continue;
      reply["list"].push_back({{"productId", sku},
                               {"type", type},
                               {"title", sku},
                               {"price", json(product.price.amount).dump()},
                               {"amount", product.price.amount},
                               {"currency", product.price.currency}});
    }
    return reply.dump();
  });
}

void SimulatedStore::QueryPurchases(const std::string& type, Answer answer) {
  // The command is "QueryPurchase", without the method's final s; FailNext must be given that
  // spelling to hit this query.
  Respond("QueryPurchase", "QueryPurchase " + type, std::move(answer), [this, type] {
    json reply = Reply("QueryPurchase", kStoreOk, "");
    reply["list"] = json::array();
    std::lock_guard lock(mutex_);
    // Consumed purchases stay in purchases_ but are no longer listed here, so an unconsumed one
    // comes back in each query of its type.
    for (const auto& p : purchases_)
      if (!p.consumed && p.type == type) reply["list"].push_back(PurchaseJson(p));
    return reply.dump();
  });
}

void SimulatedStore::Buy(const std::string& sku, Answer answer) {
  Respond("Buy", "Buy " + sku, std::move(answer), [this, sku] {
    json reply = Reply("Buy", kStoreOk, "");
    // NewPurchase changes purchases_, orders_ and the random generator and takes no lock of its
    // own, so it is held here.
    std::lock_guard lock(mutex_);
    reply["purchase"] = PurchaseJson(NewPurchase(sku));
    return reply.dump();
  });
}

void SimulatedStore::Consume(const std::string& token, Answer answer) {
  // The token is left out of the request log; the entry is just "Consume".
  Respond("Consume", "Consume", std::move(answer), [this, token] {
    std::lock_guard lock(mutex_);
    for (auto& p : purchases_) {
      // An already consumed purchase is skipped like a foreign token, so consuming the same token
      // twice gives OK and then "Item not owned".
      if (p.token != token || p.consumed) continue;
      p.consumed = true;
      json reply = Reply("Consume", kStoreOk, "");
      reply["purchaseToken"] = token;
      return reply.dump();
    }
    return Reply("Consume", kStoreItemNotOwned, "Item not owned").dump();
  });
}

// Common path of the commands. `make` does the command's work and returns the reply text; it runs
// on the service thread, and not at all when the service is disconnected or an error reply was
// planned.
void SimulatedStore::Respond(const std::string& cmd, std::string request, Answer answer, std::function<std::string()> make) {
  std::optional<StoreFailure> failure;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(request));
    auto planned = failures_.find(cmd);
    if (planned != failures_.end() && !planned->second.empty()) {
      failure = planned->second.front();
      // The failure is used up at the call, even if the request later turns out to be answered as
      // disconnected.
      planned->second.pop_front();
    }
  }
  thread_.Post([this, cmd, failure, answer = std::move(answer), make = std::move(make)] {
    bool connected;
    {
      std::lock_guard lock(mutex_);
      // Read when the task runs, so a Buy called right after Connect, before its answer has come,
      // already finds the service connected.
      connected = connected_;
    }
    std::string text;
    // Connecting is exempt, since it is the command that sets connected_. This test comes before
    // the planned failure, so the disconnected reply wins over it.
    if (!connected && cmd != "ConnectBilling") {
      text = Reply(cmd, kStoreDisconnected, "Service disconnected").dump();
    } else if (auto reply = failure ? FailureReply(*failure) : std::nullopt) {
      text = Reply(cmd, reply->first, reply->second).dump();
    } else {
      // Called with no lock held, because `make` locks mutex_ itself.
      text = make();
      // The work is already done by now: a malformed Buy leaves a real purchase behind, which
      // QueryPurchases can still find.
      if (failure) text.resize(text.size() / 2);  // malformed: the answer broke off half-way
    }
    if (answer) answer(text);
  });
}

void SimulatedStore::SetPrice(const std::string& sku, StorePrice price, std::string type) {
  std::lock_guard lock(mutex_);
  // Replaces price and type together for later lookups; purchases already made keep their own copy
  // of the price.
  products_[sku] = {std::move(price), std::move(type)};
}

void SimulatedStore::FailNext(const std::string& cmd, StoreFailure failure) {
  std::lock_guard lock(mutex_);
  // Each command has its own queue: two failures planned for "Buy" hit the next two Buy calls and
  // leave Consume alone.
  failures_[cmd].push_back(failure);
}

void SimulatedStore::Disconnect() {
  // Queued, so requests made earlier are still answered as connected and those made later are
  // refused until the next Connect.
  thread_.Post([this] {
    Answer updates;
    {
      std::lock_guard lock(mutex_);
      connected_ = false;
      // Copied so that the listener can be called after the lock is released and may use the store
      // itself.
      updates = updates_;
    }
    if (updates) updates(Reply("OnBillingDisconnected", kStoreDisconnected, "Service disconnected").dump());
  });
}

void SimulatedStore::CompleteOutsideTheGame(const std::string& sku) {
  // Does not look at connected_. The purchase is stored even with no listener, and a later
  // QueryPurchases of its type will list it.
  thread_.Post([this, sku] {
    json reply = Reply("UpdatePurchases", kStoreOk, "");
    Answer updates;
    {
      std::lock_guard lock(mutex_);
      reply["list"] = json::array({PurchaseJson(NewPurchase(sku))});
      updates = updates_;
    }
    if (updates) updates(reply.dump());
  });
}

std::vector<StorePurchase> SimulatedStore::Purchases() const {
  std::lock_guard lock(mutex_);
  return purchases_;
}

std::vector<std::string> SimulatedStore::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

SimulatedStore::Product SimulatedStore::ProductOf(const std::string& sku) const {
  auto it = products_.find(sku);
  // A sku with no price set gets a default Product, so it can still be queried and bought. The
  // caller must hold mutex_, as this method takes no lock.
  return it == products_.end() ? Product{} : it->second;
}

// Call with mutex_ held. It stores the purchase and returns a copy, so the caller's value stays
// valid when purchases_ grows.
StorePurchase SimulatedStore::NewPurchase(const std::string& sku) {
  const Product product = ProductOf(sku);
  StorePurchase p;
  p.productId = sku;
  p.type = product.type;
  p.price = product.price;
  // Counted up before use, so with orders_ at 4 the new id is "GPA.sim-5"; no two purchases of one
  // store share an order id.
  p.orderId = "GPA.sim-" + std::to_string(++orders_);
  p.token = Hex(random_(), random_());
  p.purchaseTime =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  purchases_.push_back(p);
  return p;
}

}  // namespace redoubt::sim
