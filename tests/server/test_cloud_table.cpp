// The server keeps its own tables of what the game stores and reports (it shares no code with the game);
// these hold them together: the cloud variables (same names in the same order, same types, rules and
// defaults) and the achievements the shipped character skins carry.
#include "game/services/CharacterSkin.h"
#include "game/services/CloudVariables.h"
#include "server/CloudCopy.h"
#include "server/PlayerCatalog.h"

#include <algorithm>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using hoplark::server::CloudRule;
using hoplark::server::CloudType;

TEST(CloudTableTest, TheServersTableIsTheGames) {
    const auto& game = CloudVariables::all();
    const auto& server = hoplark::server::cloudVariableTable();
    ASSERT_EQ(game.size(), server.size());
    for (std::size_t i = 0; i < game.size(); ++i) {
        const auto& column = server[i];
        SCOPED_TRACE(column.name);
        EXPECT_STREQ(game[i]->key(), column.name);
        const CloudRule rule = game[i]->rule() == MergeRule::Highest  ? CloudRule::Highest
                               : game[i]->rule() == MergeRule::Lowest ? CloudRule::Lowest
                                                                      : CloudRule::Latest;
        EXPECT_EQ(rule, column.rule);
        if (const auto* v = dynamic_cast<const CloudVariable<int>*>(game[i])) {
            EXPECT_EQ(column.type, CloudType::Int);
            EXPECT_EQ(std::get<std::int64_t>(column.defaultValue), v->defaultValue());
        } else if (const auto* b = dynamic_cast<const CloudVariable<bool>*>(game[i])) {
            EXPECT_EQ(column.type, CloudType::Bool);
            EXPECT_EQ(std::get<bool>(column.defaultValue), b->defaultValue());
        } else if (const auto* f = dynamic_cast<const CloudVariable<float>*>(game[i])) {
            EXPECT_EQ(column.type, CloudType::Float);
            EXPECT_EQ(std::get<double>(column.defaultValue), static_cast<double>(f->defaultValue()));
        } else if (const auto* s = dynamic_cast<const CloudVariable<std::string>*>(game[i])) {
            EXPECT_EQ(column.type, CloudType::String);
            EXPECT_EQ(std::get<std::string>(column.defaultValue), s->defaultValue());
        } else {
            ADD_FAILURE() << "a cloud variable of a type the server does not know";
        }
    }
}

TEST(SkinAchievementsTest, EveryShippedSkinsAchievementIsInTheServersDefaultCatalog) {
    const auto& extras = hoplark::server::PlayerCatalog::defaultExtraAchievementIds();
    int carried = 0;
    ASSERT_FALSE(CharacterSkin::builtInFiles().empty());
    for (const auto& [file, text] : CharacterSkin::builtInFiles()) {
        SCOPED_TRACE(file);
        std::string error;
        const auto skin = CharacterSkin::fromJson(nlohmann::json::parse(text), &error);
        ASSERT_TRUE(skin) << error;
        if (skin->AchievementID().empty()) continue;
        ++carried;
        EXPECT_NE(std::find(extras.begin(), extras.end(), skin->AchievementID()), extras.end())
            << skin->AchievementID() << " is missing from the server's extra achievements";
    }
    EXPECT_GT(carried, 0) << "no shipped skin carries an achievement: the check above checked nothing";
    // And the default catalog takes them beside the fixed table.
    const hoplark::server::PlayerCatalog catalog;
    for (const auto& id : extras) EXPECT_TRUE(catalog.achievementIndex(id)) << id;
}

} // namespace
