#!/usr/bin/env python3
"""Writes the ranking fixtures of the dev service: lists of hundreds of made-up entries
with the dev member (user 10001, group 11, organisation 1) among them.

Run from the repository root: devservice/tools/make-ranking-fixtures.py
The output is fixed (a seeded generator), so the files only change when this script does.
"""
import json
import random
from pathlib import Path

OUT = Path(__file__).resolve().parent.parent / "fixtures"
MEMBER, GROUP, COMPANY = 10001, 11, 1
SURNAMES = "王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗"
GIVEN = "伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚"
GROUPS = ["研发组", "市场组", "财务组", "行政组", "销售一组", "销售二组", "客服组", "设计组"]
ORGS = ["示例公司", "晨光科技", "远山物流", "青禾食品", "海川医疗", "北辰能源", "南风传媒", "东岳建设"]

rng = random.Random(20261214)


def person_name(i):
    return SURNAMES[i % len(SURNAMES)] + GIVEN[(i * 7) % len(GIVEN)] + ("" if i % 3 else GIVEN[(i * 3) % len(GIVEN)])


# The member's organisation and group are listed once, under their own ids: no other entry
# takes their names.
OTHER_ORGS = [name for name in ORGS if name != "示例公司"]
OTHER_GROUPS = [name for name in GROUPS if name != "研发组"]


def org_name(i):
    return OTHER_ORGS[i % len(OTHER_ORGS)] + ("" if i < len(OTHER_ORGS) else f"{i // len(OTHER_ORGS) + 1}分公司")


def rate(steps, goal=25000):
    return f"{min(100.0, steps * 100.0 / goal):.2f}"


def write(name, info):
    data = {"rule": 0, "msg": "", "info": info}
    (OUT / name).write_text(json.dumps(data, ensure_ascii=False, indent=1) + "\n", encoding="utf-8")


def people(count, own_at, key_steps="pace", group=None):
    """Members of the organisation, or of @p group alone when it is given."""
    entries = []
    steps = sorted((rng.randint(2000, 30000) for _ in range(count)), reverse=True)
    for i, s in enumerate(steps):
        uid = MEMBER if i == own_at else 20000 + i
        entry = {"user_id": uid, "name": "演示用户" if uid == MEMBER else person_name(i),
                 "group_name": group or ("研发组" if uid == MEMBER else GROUPS[i % len(GROUPS)]),
                 "icon": "" if i % 4 else f"avatar/{i % 5}.png"}
        entry[key_steps] = s
        entry["rate"] = rate(s)
        entries.append(entry)
    return entries


def teams(count, own_at, id_key, own_id, names):
    entries = []
    steps = sorted((rng.randint(100000, 20000000) for _ in range(count)), reverse=True)
    for i, s in enumerate(steps):
        tid = own_id if i == own_at else 500 + i
        entries.append({id_key: tid, "name": names(i) if tid != own_id else ("研发组" if id_key in ("g_id", "organize_id") else "示例公司"),
                        "icon": "", "pace": s, "value": s, "rate": rate(s // 50)})
    return entries


def me(entries, own_at, figure):
    own = entries[own_at]
    return {"rank": str(own_at + 1), "value": own.get(figure, own.get("rate")), "pace": str(own.get("pace", own.get("value"))),
            "rate": own["rate"], "icon": own.get("icon", ""), "name": own["name"]}


def ranking(name, entries, own_at, figure="rate"):
    write(name, {"me": me(entries, own_at, figure), "list": entries})


def group_names(i):
    return OTHER_GROUPS[i % len(OTHER_GROUPS)] + ("" if i < len(OTHER_GROUPS) else str(i // len(OTHER_GROUPS) + 1))


# The standard competition's five scopes (old entries: steps in "pace").
ranking("match_rank0.json", people(320, 41), 41)
ranking("match_rank1.json", teams(24, 2, "g_id", GROUP, group_names), 2)
ranking("match_rank6.json", people(36, 5, group="研发组"), 5)
ranking("match_rank4.json", teams(180, 17, "c_id", COMPANY, org_name), 17)
ranking("match_rank5.json", teams(260, 33, "c_id", COMPANY, org_name), 33)
# National organisations by size class, and the newer individual and team rankings
# (steps in "value"; "rate" beside it).
ranking("match_rank_new1.json", teams(210, 12, "c_id", COMPANY, org_name), 12)
ranking("match_rank_new2-0.json", people(400, 57, "value"), 57)
ranking("match_rank_new2-1.json", people(400, 88, "value"), 88, figure="value")
ranking("match_rank_new3-0.json", teams(150, 9, "c_id", COMPANY, org_name), 9)
ranking("match_rank_new3-1.json", teams(60, 21, "organize_id", GROUP, group_names), 21, figure="value")

# Today's rankings: the group's members and the organisation's, some still at 0 steps.
def today(count, own_at, zero_from):
    entries = []
    steps = sorted((rng.randint(500, 25000) for _ in range(count)), reverse=True)
    for i, s in enumerate(steps):
        uid = MEMBER if i == own_at else 30000 + i
        entries.append({"user_id": uid, "name": "演示用户" if uid == MEMBER else person_name(i + 3),
                        "pace": 0 if i >= zero_from else s, "icon": "" if i % 5 else f"avatar/{i % 5}.png",
                        "group_name": "研发组" if uid == MEMBER else GROUPS[i % len(GROUPS)],
                        "praise_count": rng.randint(0, 12) if i < zero_from else 0,
                        "is_praise": 1 if i % 7 == 3 else 0, "rank": str(i + 1)})
    return entries


group_today = today(28, 6, 24)
comp_today = today(300, 47, 260)
write("today_group_rank.json", group_today)
write("today_comp_rank.json", comp_today)
# The member's own row ("type" 1 the group, 2 the organisation) and the home screen's panel
# say what the lists say.
own = {scope: next(e for e in entries if e["user_id"] == MEMBER)
       for scope, entries in (("group", group_today), ("comp", comp_today))}
write("today_self_rank.json", {"pace": own["group"]["pace"], "rank": own["group"]["rank"],
                               "praise_count": own["group"]["praise_count"]})
write("today_self_rank-2.json", {"pace": own["comp"]["pace"], "rank": own["comp"]["rank"],
                                 "praise_count": own["comp"]["praise_count"]})
(OUT / "today_rank.json").write_text(json.dumps(
    {"rule": 0, "msg": "", "info": {scope: {"nums": len(entries), "rank": int(own[scope]["rank"]), "pace": own[scope]["pace"]}
                                    for scope, entries in (("group", group_today), ("comp", comp_today))}},
    ensure_ascii=False, separators=(",", ":")) + "\n", encoding="utf-8")
write("every_day_pace.json", {f"{{{{localday-{n}}}}}": v for n, v in
                              zip(range(6, -1, -1), [6120, 10432, 0, 8890, 123456, 7311, 4520])})
(OUT / "rank_praise.json").write_text(json.dumps({"code": 1, "msg": "点赞成功"}, ensure_ascii=False) + "\n",
                                      encoding="utf-8")
