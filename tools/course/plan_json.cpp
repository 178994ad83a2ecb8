/*
 * Turns the launch plan that session::PlanLaunch computes for a course into an ordered JSON
 * object, whose members keep the order of the assignments here.
 */
#include "tools/course/plan_json.h"

#include "session/launch_plan.h"

namespace varnel::tools {

nlohmann::ordered_json PlanToJson(const course::Course& course) {
  const session::LaunchPlan plan = session::PlanLaunch(course);
  nlohmann::ordered_json json;
  json["is_arc4"] = plan.isArc4;
  json["chosen_index"] = plan.chosenIndex;
  // A negative index becomes null, so readers need not know the sentinel.
  json["played_index"] = plan.playedIndex < 0 ? nlohmann::ordered_json(nullptr)
                                              : nlohmann::ordered_json(plan.playedIndex);
  json["done_sum"] = plan.doneSum;
  json["special"] = plan.special;
  json["durations"] = plan.durations;
  json["colours"] = plan.colours;
  json["rates"] = plan.rates;
  json["session_total"] = plan.sessionTotal;
  json["show_code_image"] = plan.showCodeImage;
  if (plan.isArc4) json["splash"] = plan.splashText;
  return json;
}

}  // namespace varnel::tools
