// The Google Play store as a game meets it, on this machine: billing requests are answered later, on
// the store's thread, as the JSON texts the Android side hands to the receiver "SDK_GooglePlayPay"
// (a "cmd" naming the request, a "code" with the store's response code, "msg", and the request's
// data). The store sells every product id it is asked for, at the price the control surface set for
// it (0.99 USD unless told otherwise); a purchase gets an order id and a purchase token of its own and
// stays owned until consumed. Tests and the demo steer it through the control surface below (failures
// for the next request of a kind, prices, disconnects, purchases completed outside the game); scripts
// never see it. Tokens never go into the store's own records of what it was asked.
//
// The answers:
//   ConnectBilling   {"cmd","code","msg"}
//   QuerySkuDetails  + "list": [{"productId","type","title","price","amount","currency"}]
//   QueryPurchase    + "list": [purchase...] (owned, not consumed, of that type)
//   Buy              + "purchase": {"productId","orderId","purchaseToken","purchaseTime","price",
//                                   "amount","currency","quantity"}
//   Consume          + "purchaseToken"
//   UpdatePurchases  + "list": [purchase...]           (to the listener)
//   OnBillingDisconnected                                (to the listener)
// "price" is the amount's shortest decimal text ("0.99"), "amount" the same number.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "platform/sim/ServiceThread.h"

namespace redoubt::sim {

// The store's response codes (those of the billing library).
enum StoreCode : int {
  kStoreDisconnected = -1,
  kStoreOk = 0,
  kStoreUserCanceled = 1,
  kStoreItemUnavailable = 4,
  kStoreItemNotOwned = 8,
  kStoreNetworkError = 12,
};

// How the next request of a kind fails.
enum class StoreFailure { UserCancel, NetworkError, ItemUnavailable, Malformed };

struct StorePrice {
  double amount = 0.99;
  std::string currency = "USD";
};

struct StorePurchase {
  std::string productId, type, orderId, token;
  StorePrice price;
  int64_t purchaseTime = 0;  // Unix milliseconds
  bool consumed = false;
};

class SimulatedStore {
 public:
  static SimulatedStore& Current();  // frame loop
  // Called on the store's thread with one answer text.
  using Answer = std::function<void(const std::string& json)>;

  // The billing side.
  void Listen(Answer updates);  // where "UpdatePurchases" and "OnBillingDisconnected" go
  void Connect(Answer answer);
  void QuerySkuDetails(const std::string& type, const std::vector<std::string>& skus, Answer answer);
  void QueryPurchases(const std::string& type, Answer answer);
  void Buy(const std::string& sku, Answer answer);
  void Consume(const std::string& token, Answer answer);

  // The control surface.
  void SetPrice(const std::string& sku, StorePrice price, std::string type = "inapp");
  // The next request of `cmd` ("ConnectBilling", "Buy", ...) fails so.
  void FailNext(const std::string& cmd, StoreFailure failure);
  // The connection drops: the listener hears "OnBillingDisconnected"; requests answer -1 until the
  // next ConnectBilling.
  void Disconnect();
  // A purchase finished outside the game (a pending payment cleared): the listener hears it.
  void CompleteOutsideTheGame(const std::string& sku);
  void SetLatency(std::chrono::milliseconds latency) { thread_.SetLatency(latency); }
  void Drain() { thread_.Drain(); }
  std::vector<StorePurchase> Purchases() const;
  // What the store was asked, in order: "ConnectBilling", "Buy gems_100", "Consume" (never a token).
  std::vector<std::string> Requests() const;

 private:
  struct Product {
    StorePrice price;
    std::string type = "inapp";
  };
  // Runs `answer` on the store's thread with the text `make` builds there, or the failure planned.
  void Respond(const std::string& cmd, std::string request, Answer answer, std::function<std::string()> make);
  Product ProductOf(const std::string& sku) const;  // under the lock
  StorePurchase NewPurchase(const std::string& sku);  // under the lock

  mutable std::mutex mutex_;
  std::map<std::string, Product> products_;
  std::map<std::string, std::deque<StoreFailure>> failures_;
  std::vector<StorePurchase> purchases_;
  std::vector<std::string> requests_;
  Answer updates_;
  bool connected_ = false;
  int orders_ = 0;
  std::mt19937_64 random_{std::random_device{}()};
  ServiceThread thread_;  // last: stops before the state it reads goes
};

}  // namespace redoubt::sim
