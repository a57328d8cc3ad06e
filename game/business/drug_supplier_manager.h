// The supplier page of the phone app: it shows the clicked supplier entry's picture, name and
// description, and the basket's total. Its small record, the DrugSupplierUI widgets, lives
// here beside it.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine {
class Image;
class Text;
} // namespace engine

namespace game {

class DrugSupplierDataHandler;

struct DrugSupplierUI {
    engine::Ref<engine::Image> supplierImage;
    engine::Ref<engine::Text> supplierNameTxt;
    engine::Ref<engine::Text> supplierDetail;
    engine::Ref<engine::Text> TotalAmountText;
};

class DrugSupplierManager : public engine::Behaviour {
public:
    // The first one created keeps the place.
    static DrugSupplierManager* instance();

    DrugSupplierUI UI;

    void awake() override;
    void GetData(DrugSupplierDataHandler* Data);

private:
    static engine::Ref<DrugSupplierManager> s_instance;
};

} // namespace game
