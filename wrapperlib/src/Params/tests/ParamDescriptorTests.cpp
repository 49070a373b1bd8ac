/*
 * Pins the defaults, copying and moving of a parameter descriptor and its mapping, plus the
 * arithmetic of item lists. The cases share no fixture or state. Ownership recurs throughout: an
 * item list is referenced by pointer and stays the caller's, while a mapping belongs to the object
 * holding it.
 */
#include <gtest/gtest.h>

#include "basictools/math/mapping/MappingInfo.h"
#include "wrapperlib/Params/ParamDescriptor.h"
#include "basictools/CException.h"

using namespace Korvane::WrapperLib;

TEST(ParamDescriptor, DefaultsAreThoseOfAnUndeclaredParameter)
{
    ParamDescriptor d;
    EXPECT_TRUE(d.mDefaultValue.IsFloat());
    EXPECT_EQ(d.mDefaultValue.GetFloat(), 0.5f);
    EXPECT_EQ(d.mResetValueNorm, 0.5f);
    EXPECT_EQ(d.mVstFlags, 1u);
    EXPECT_EQ(d.mFlags, static_cast<uint32_t>(SavedInState | SavedInPreset | MidiAssignable));
    EXPECT_EQ(d.mProcessorBinding, ProcessorBinding::Processor);
    EXPECT_EQ(d.mSingleId, -1);
    EXPECT_EQ(d.mStreamId, -1);
    EXPECT_EQ(d.mProcessorId, -1);
    EXPECT_EQ(d.mProcessorParamIndex, -1);
    EXPECT_FALSE(d.mPreProcessorParamIndex.has_value());
    EXPECT_EQ(d.mNbMapping, 1u);
    EXPECT_EQ(d.mMapping.min, 0.0f);
    EXPECT_EQ(d.mMapping.max, 1.0f);
    EXPECT_EQ(d.mMapping.minDecimals, -1);
    EXPECT_FALSE(d.mMapping.inverted);
    EXPECT_FLOAT_EQ(d.mMapping.ToPlain(0.3f), 0.3f);
    // With no list assigned, GetItemList still yields a list, one without names.
    EXPECT_TRUE(d.GetItemList().mNames.empty());
}

TEST(ParamDescriptor, CopiesShareTheItemListAndOwnTheirMapping)
{
    ItemList list;
    list.mNames = {"a", "b"};
    // The list lives on the stack and is handed over as a plain pointer, so a descriptor that
    // deleted it on destruction would break here.
    ItemList* shared = &list;
    {
        ParamDescriptor a;
        a.mItemList = shared;
        a.mMapping.min = 10.0f;
        a.mMapping.max = 20.0f;
        ParamDescriptor b(a);
        EXPECT_EQ(b.mItemList, shared);
        EXPECT_NE(b.mMapping.GetActiveMapping(), a.mMapping.GetActiveMapping());
        EXPECT_FLOAT_EQ(b.mMapping.ToPlain(0.5f), 15.0f);
    }
    EXPECT_EQ(list.mNames.size(), 2u); // destroying both copies leaves the list
}

TEST(ParamDescriptor, ItemIndexToNormalized)
{
    EXPECT_FLOAT_EQ(ItemIndexToNormalized(0, 4), 0.0f);
    // The divisor is the count less one, so index 1 of 4 gives 1/3 and index 3 gives 1. A count of
    // one would divide by zero and has to yield 0 instead.
    EXPECT_FLOAT_EQ(ItemIndexToNormalized(1, 4), 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(ItemIndexToNormalized(3, 4), 1.0f);
    EXPECT_FLOAT_EQ(ItemIndexToNormalized(0, 1), 0.0f);
}

TEST(ItemList, AppendShiftsValuesAndNeedsAutomaticLists)
{
    ItemList a;
    a.mNames = {"x", "y"};
    a.mProcessorValues = {0, 1};
    ItemList b;
    b.mNames = {"z"};
    b.mProcessorValues = {0};
    // The appended value 0 lands behind two existing entries and becomes 2.
    a.Append(b);
    EXPECT_EQ(a.mNames, (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_EQ(a.mProcessorValues, (std::vector<int32_t>{0, 1, 2}));
    b.mAutomaticValues = false;
    try
    {
        a.Append(b);
        FAIL();
    }
    catch (const Korvane::CException& e)
    {
        // rfind with position 0 can match only at the start, so the message may continue after
        // this text.
        EXPECT_EQ(std::string(e.what()).rfind("Can't use item_list with processor_value attributes when it's not the "
                                              "only node.",
                                              0),
                  0u);
    }
}

TEST(MappingInfo, MoveAssignmentHandsTheMappingOver)
{
    using Korvane::MappingTools::MappingHolder;
    using Korvane::MappingTools::MappingInfo;
    MappingHolder exp(20.0f, 200.0f, 4, 3.0f);
    exp.minDecimals = 2;
    exp.inverted = true;
    MappingInfo source(exp);
    MappingInfo target;
    EXPECT_FALSE(target);
    target = std::move(source);
    EXPECT_TRUE(target);
    EXPECT_EQ(target.holder.GetActiveMapping()->GetOrder(), 3.0f);
    EXPECT_EQ(target.holder.min, 20.0f);
    EXPECT_EQ(target.holder.minDecimals, 2);
    EXPECT_TRUE(target.holder.inverted);
    // the source keeps a linear mapping that is its own
    EXPECT_FLOAT_EQ(source.holder.GetActiveMapping()->Map(0.3f), 0.3f);
    EXPECT_NE(source.holder.GetActiveMapping(), target.holder.GetActiveMapping());
    MappingInfo& self = target;
    // The mapping of order 3 must survive self-assignment; a move that first released the target's
    // mapping would lose it.
    target = std::move(self);
    EXPECT_EQ(target.holder.GetActiveMapping()->GetOrder(), 3.0f);
}
